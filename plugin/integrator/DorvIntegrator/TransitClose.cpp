// The result operation: reads buffered per vehicle, the vehicle closed, the transit reported.
#include "MyIntegrator.h"

#include "TaggedText.h"

#include "platform/Paths.h"
#include "platform/SafeName.h"

namespace {

// The text between "<TAG>" and the first "<\TAG" after it; false when there is none.
bool InfoItem(const wxString& info, const wxString& tag, wxString& value)
{
    const int open = info.Find("<" + tag + ">");
    if (open == wxNOT_FOUND) return false;
    const int close = info.Find("<\\" + tag);
    // The 2 covers the angle brackets: for "<CID>7<\CID>" open is 0, start is 5 and close is 6,
    // which gives "7".
    const int start = open + static_cast<int>(tag.length()) + 2;
    if (close == wxNOT_FOUND || close < start) return false;
    value = info.Mid(static_cast<size_t>(start), static_cast<size_t>(close - start));
    return true;
}

} // namespace

wxString MyIntegrator::FindConsensus(int& direction)
{
    ConsensusRules rules;
    rules.minRecurrence = settings.minRecurrence;
    rules.minCharDifference = settings.minCharDifference;
    rules.samePlateTimeoutSeconds = settings.samePlateTimeout;
    // The leading :: picks the free function, which this member would otherwise hide. It may
    // change history and, when Automatic, the direction.
    return ::FindConsensus(recognitionBuffer, rules, history, TickDiff(lastTransitTick, clock.Tick()), direction);
}

wxString MyIntegrator::ProcessResult(ResultArgs args)
{
    // A read counts as real only with a positive character height. The caller passes the frame to
    // ProcessFrame first, because the read is tied to the current lprFrameNumber.
    if (args.charHeight > 0) {
        emptyReadCount = 0;
        BufferedRead r;
        r.plate = args.plate;
        r.info = args.info;
        r.weight = args.charHeight;
        r.frameNumber = lprFrameNumber;
        r.centreY = args.y + args.height / 2;
        r.x = args.x;
        r.y = args.y;
        r.width = args.width;
        r.height = args.height;
        recognitionBuffer.push_back(r);
        // A bufferLen of 0 or 1 closes the vehicle on every real read.
        if (static_cast<int>(recognitionBuffer.size()) >= settings.bufferLen) return CloseVehicle(false);
        return wxString();
    }
    // Empty reads are counted but not buffered. With no real read waiting the close reports
    // nothing, yet still clears the frames gathered between vehicles.
    if (++emptyReadCount >= settings.consecutiveError) return CloseVehicle(true);
    return wxString();
}

wxString MyIntegrator::CloseVehicle(bool emptyReadRule)
{
    int direction = settings.direction;
    const wxString plate = FindConsensus(direction);
    wxString summary;
    if (!plate.empty()) {
        // Set only for a reported transit, so a suppressed repeat does not prolong the same-plate
        // timeout.
        lastTransitTick = clock.Tick();

        // The heaviest read of the winning plate, the later one on equal weights.
        const BufferedRead* best = nullptr;
        // Relies on the consensus plate occurring literally in the buffer; otherwise best would
        // stay null and be dereferenced below.
        for (const BufferedRead& r : recognitionBuffer)
            if (r.plate == plate && (!best || r.weight >= best->weight)) best = &r;
        wxString info = best->info;
        int x = best->x, y = best->y, w = best->width, h = best->height;

        BufferedFrame frame;
        bool haveFrame = false;
        {
            std::lock_guard<std::mutex> lock(frameMutex);
            // Searched from the newest frame backwards; the frame is copied so that the lock can
            // be released before the files and the store are dealt with.
            for (auto it = lprFrames.rbegin(); it != lprFrames.rend(); ++it) {
                if (it->number == best->frameNumber) {
                    frame = *it;
                    haveFrame = true;
                    break;
                }
            }
            if (!haveFrame && !lprFrames.empty()) {
                // Four frames give position 2. Under the empty-read rule the read at the same
                // position supplies info and box, if there are that many reads; otherwise the best
                // read's stay.
                const size_t at = lprFrames.size() / 2;
                frame = lprFrames[at];
                haveFrame = true;
                if (emptyReadRule && at < recognitionBuffer.size()) {
                    const BufferedRead& r = recognitionBuffer[at];
                    info = r.info;
                    x = r.x;
                    y = r.y;
                    w = r.width;
                    h = r.height;
                }
            }
        }
        // Without any frame the transit has no picture and the time of the close.
        const wxDateTime captureTime = haveFrame && frame.captureTime.IsValid() ? frame.captureTime : wxDateTime::UNow();
        // Moves the box down by a tenth of the picture height: y 40 in a picture of 100 rows
        // becomes 50.
        if (haveFrame) y += frame.image.rows / 10;

        std::string folder, fileName;
        const std::string base = ImageFolder(settings.lprFolder);
        // Without a frame or a folder both names stay empty: the summary's file field is blank and
        // no picture is queued below.
        if (haveFrame && !base.empty()) {
            folder = settings.useSubfolders
                         ? JoinPath(base, std::string(wxDateTime::Now().Format("%d_%m_%Y").utf8_str()))
                         : base;
            const wxString name = wxString::Format("%s-%s_%03d.jpg",
                                                   wxString::FromUTF8(SafeName(std::string(plate.utf8_str()))),
                                                   captureTime.Format("%d_%m_%Y_%H_%M_%S"),
                                                   captureTime.GetMillisecond());
            fileName = JoinPath(folder, std::string(name.utf8_str()));
        }

        wxString value;
        const int countryId = InfoItem(info, "CID", value) ? ParseLeadingInt(value) : 0;
        const wxString iso = InfoItem(info, "CLAB", value) ? value : wxString("Unknown");

        const wxString file = wxString::FromUTF8(fileName);
        // Twelve fields parted by "::", the fifth a fixed dash; country 7 is written as 007.
        summary = wxString::Format("%s::%s::%s::%s::%s::%03d::%s::%d::%d::%d::%d::%d", plate, settings.instanceName,
                                   captureTime.Format("%d-%m-%Y %H:%M:%S"), file, "-", countryId, iso, direction, x,
                                   y, w, h);
        // The transit is stored even when it has no picture.
        if (store) {
            TransitRecord t;
            t.plate = plate;
            t.laneName = settings.instanceName;
            t.placeId = siteId;
            t.imageFile = file;
            t.laneId = settings.laneId;
            t.direction = direction;
            t.transitTime = captureTime;
            t.countryId = countryId;
            t.isoCountry = iso;
            t.roiX = x;
            t.roiY = y;
            t.roiWidth = w;
            t.roiHeight = h;
            store->AddTransit(t);
        }
        if (!folder.empty()) {
            if (!DirExists(folder)) MakeDirs(folder);
            QueueImage(plate, fileName, frame);
            if (settings.preFrames > 0 || settings.postFrames > 0) {
                std::lock_guard<std::mutex> lock(sceneJobMutex);
                // The job carries the tick of the chosen frame, so the wait for later scene frames
                // counts from that frame and not from the close.
                sceneJobs.push_back(SceneJob{frame.tick, plate, frame.captureTime});
            }
        }
    }
    // Also reached without a consensus, so the next vehicle starts with empty buffers either way.
    emptyReadCount = 0;
    {
        std::lock_guard<std::mutex> lock(frameMutex);
        lprFrames.clear();
    }
    recognitionBuffer.clear();
    return summary;
}

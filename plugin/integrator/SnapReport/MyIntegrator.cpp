/*
 * Keeps incoming frames in a list and turns each result call into a report. ProcessFrame fills the
 * list; ProcessResult takes the newest frame, empties the list, then appends a report line, has
 * the picture drawn and returns a summary. The mutex guards only the list, so files are written
 * while new frames can still come in. Settings should be in place before Start, which derives the
 * first report path from them and stores the site name for the banner.
 */
#include "MyIntegrator.h"

#include <cstdio>

#include "StoreFolders.h"
#include "TransitPicture.h"
#include "platform/Paths.h"
#include "platform/SafeName.h"
#include "Utf8Text.h"

namespace snapreport {

MyIntegrator::MyIntegrator(Clock& c, std::string folder, SceneRecorder::WallClock n)
    : clock(c), programFolder(folder.empty() ? PluginProgramFolder() : std::move(folder)), now(std::move(n)) {}

wxString MyIntegrator::GetSettings(int) { return BuildSnapDescription(settings); }

int MyIntegrator::SetSettings(wxString text)
{
    if (text.Find("<RESET><\\RESET>") == wxNOT_FOUND) frameCounter = 0;
    return ApplySnapSettings(settings, text);
}

int MyIntegrator::Start(PluginStartArgs args)
{
    // Until the first report begins its own file, lines go to "report.dat" in the report folder.
    const std::string folder = ResolveFolder(ToUtf8(settings.reportFolder), programFolder);
    reportPath = folder.empty() ? std::string() : JoinPath(folder, "report.dat");
    // With zero here the first report's gap is the clock's own tick: above 30000 it begins a named
    // file at once, otherwise its line goes to report.dat.
    lastWriteTick = 0;
    {
        std::lock_guard<std::mutex> lock(frameMutex);
        frames.clear();
    }
    siteId = args.placeId;
    siteName = args.placeName;
    return 0;
}

int MyIntegrator::Stop(wxString, int)
{
    std::lock_guard<std::mutex> lock(frameMutex);
    frames.clear();
    return 0;
}

size_t MyIntegrator::FrameCount() const
{
    std::lock_guard<std::mutex> lock(frameMutex);
    return frames.size();
}

int MyIntegrator::ProcessFrame(FrameArgs args)
{
    if (args.place == "<VIEWMARK>") return frameCounter;
    ++frameCounter;
    // The number is used up even when no frame can be made; the caller then gets 0.
    std::optional<SceneFrame> f = MakeSceneFrame(args, clock.Tick(), frameCounter, false);
    if (!f) return 0;
    std::lock_guard<std::mutex> lock(frameMutex);
    // Once kMaxFrames wait, later frames are counted but not kept until a report empties the list.
    if (frames.size() < kMaxFrames) frames.push_back(std::move(*f));
    return frameCounter;
}

wxString MyIntegrator::ProcessResult(ResultArgs args)
{
    wxString plate = args.plate;
    plate.Replace("*", "?");
    SceneFrame frame;
    {
        std::lock_guard<std::mutex> lock(frameMutex);
        if (frames.empty()) return wxString();
        frame = frames.back();
        frames.clear();   // every report takes the frames that came since the last one
    }
    // One reading of the time serves the picture's name, the report line and the name of a new
    // report file, so these agree to the millisecond.
    const wxDateTime r = now();
    if (plate.length() < 2) plate = "???????";

    // "Use Subfolders: No" keeps the pictures in the images folder itself.
    std::string folder = ResolveFolder(ToUtf8(settings.imagesFolder), programFolder);
    if (!folder.empty() && settings.useSubfolders) folder = JoinPath(folder, ToUtf8(now().Format("%d_%m_%Y")));
    std::string picture;
    if (!folder.empty()) {
        wxString name = plate;
        // Only the file name loses the question marks, which Windows does not allow there; summary
        // and report line keep them.
        name.Replace("?", "_");
        picture = JoinPath(folder, SafeName(ToUtf8(name)) + "-" + ToUtf8(r.Format("%d_%m_%Y_%H_%M_%S_%l")) + ".jpg");
        // A path outside the folder is dropped: no picture is drawn, but the report line and the
        // summary still follow with an empty path.
        if (!PathIsUnder(folder, picture)) picture.clear();
    }
    const wxString summary =
        wxString::Format("%s::%s::%s::%s::%s", plate, settings.instanceName,
                         frame.captureTime.IsValid() ? frame.captureTime.Format("%d-%m-%Y %H:%M:%S") : wxString(),
                         wxString::FromUTF8(picture), "-");

    const std::uint32_t tick = clock.Tick();
    // A gap of exactly 30000 ms stays in the old file, 30001 begins a new one. The gap counts from
    // the last report, so a steady run of reads stays in one file however long it lasts.
    if (TickElapsed(lastWriteTick, tick) > kReportSplitMs) {
        const std::string reports = ResolveFolder(ToUtf8(settings.reportFolder), programFolder);
        reportPath = reports.empty() ? std::string()
                                     : JoinPath(reports, ToUtf8(r.Format("report_%d_%m_%Y_%H_%M_%S.dat")));
    }
    if (!reportPath.empty()) {
        if (FILE* f = fopen(reportPath.c_str(), "a")) {
            const std::string line =
                picture + " " + ToUtf8(r.Format("%d-%m-%Y %H-%M-%S-%l")) + " " + ToUtf8(plate) + "\n";
            fwrite(line.data(), 1, line.size(), f);
            fclose(f);
        } else {
            fprintf(stderr, "SnapReport: cannot write the report file %s\n", reportPath.c_str());
        }
    }
    lastWriteTick = tick;

    if (!picture.empty()) {
        if (!DirExists(folder)) MakeDirs(folder);
        frame.x = frame.y = frame.width = frame.height = 0;
        DrawTransitBanner(plate, picture, frame, siteName);
    }
    return summary;
}

} // namespace snapreport

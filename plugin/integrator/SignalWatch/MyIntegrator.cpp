/*
 * Runs the integrator's life cycle: settings in and out, start and stop of the store and saving
 * threads, light-phase starts taken from pin levels, and access to the frame ring. The settings
 * and the stop line live in the tracker, which the settings dialog works on too. Start corrects
 * some settings and then builds both workers from them. A rising level on a configured pin sets a
 * phase start in the tracker and, while one exists, in the saver. The ring is touched only under
 * its lock.
 */
#include "MyIntegrator.h"
#include "Utf8Text.h"

#include <wx/window.h>

#include "SettingsAnswer.h"
#include "SettingsDlg.h"
#include "SqlWriter.h"
#include "StoreFolders.h"
#include "TaggedText.h"

namespace signalwatch {

namespace {

// Calls step(value) for every PIN entry of the pin whose ID and VALUE stand in order.
template <typename Step>
void ScanPin(const wxString& board, int pin, Step step)
{
    // Find gives the first position of each tag, so an entry with VALUE ahead of ID is skipped.
    ForEachTagBlock(board, "PIN", [&](const wxString& entry) {
        const int id = entry.Find("<ID>"), idEnd = entry.Find("<\\ID>");
        const int value = entry.Find("<VALUE>"), valueEnd = entry.Find("<\\VALUE>");
        if (id == wxNOT_FOUND || idEnd == wxNOT_FOUND || value == wxNOT_FOUND || valueEnd == wxNOT_FOUND) return;
        if (!(id < idEnd && idEnd < value && value < valueEnd)) return;
        if (GetTagInt(entry, "ID") != pin) return;
        step(GetTagInt(entry, "VALUE"));
    });
}

}  // namespace

MyIntegrator::MyIntegrator(Clock& c, std::string folder, Clock& tc)
    : clock(c), threadClock(tc), programFolder(folder.empty() ? PluginProgramFolder() : std::move(folder)),
      tracker(c)
{
}

// During destruction the call reaches this class's own Stop, even though the method is virtual.
MyIntegrator::~MyIntegrator() { Stop("", 0); }

wxString MyIntegrator::GetSettings(int) { return WriteSettingsText(tracker.settings); }

int MyIntegrator::SetSettings(wxString text)
{
    // The tracker hands out the stop line separately from the settings, so it is fetched, changed
    // along with them and put back. A reset returns early and leaves the frame counter and the
    // instance name as they were.
    StopLine stop = tracker.GetStopLine();
    if (text.Find("<RESET><\\RESET>") != wxNOT_FOUND) {
        ResetSettings(tracker.settings, stop);
        tracker.SetStopLine(stop);
        return 1;
    }
    tracker.frameCounter = 0;
    instanceName = AnswerInstanceName(text);
    ReadSettingsText(text, tracker.settings, stop);
    tracker.SetStopLine(stop);
    return 1;
}

int MyIntegrator::ShowSettings(wxWindow* parent, wxString projectText)
{
    int result = 0;
    // The previous event target is kept so that it can be put back before the inner block destroys
    // the dialog.
    wxEvtHandler* before = tracker.SetEventTarget(nullptr);
    {
        SettingsDlg dlg(parent, projectText, &tracker, wxString::FromUTF8(programFolder.c_str()));
        tracker.SetEventTarget(&dlg);
        result = dlg.ShowModal() == 1 ? 1 : 0;
        // Every grab thread ends before the dialog goes, and no message reaches it afterwards.
        dlg.CloseDevices();
        tracker.SetEventTarget(before);
    }
    return result;
}

int MyIntegrator::Start(PluginStartArgs args)
{
    // Ends the workers of an earlier run first, so Start may be called again without a Stop in
    // between.
    Stop("", 0);
    reportedPlates.clear();
    // With the levels at 0, a pin that already reads 1 in the first pin text counts as a rising
    // edge.
    lastYellowLevel = lastRedLevel = 0;
    tracker.ClearPreview();

    tracker.SetEventTarget(args.mainFrame);
    tracker.placeId = args.placeId;
    {
        std::lock_guard<std::mutex> lock(ringLock);
        ring.clear();
    }
    placeName = args.placeName;

    SignalSettings& s = tracker.settings;
    // The corrections go into the tracker's settings themselves, so GetSettings returns them
    // afterwards. A checkWhite of 2 becomes 1 and a laneId of -1 becomes 1, while laneId 0 is
    // kept.
    if (s.checkWhite < 0 || s.checkWhite > 1) s.checkWhite = 1;
    if (s.checkBlack < 0 || s.checkBlack > 1) s.checkBlack = 1;
    if (s.laneId < 0) s.laneId = 1;
    if (s.direction < 0 || s.direction > 1) s.direction = 0;
    imageFolder = ResolveFolder(ToUtf8(s.imageFolder), programFolder);

    TransitStoreSettings ss;
    ss.server = args.dbServer;
    ss.database = args.dbName;
    ss.user = args.dbUser;
    ss.password = args.dbPassword;
    ss.laneId = s.laneId;
    ss.checkWhitelist = s.checkWhite == 1;
    ss.checkBlacklist = s.checkBlack == 1;
    ss.whitelistTolerance = s.whiteTol;
    ss.blacklistTolerance = s.blackTol;
    // 1, 2 and 4 are separate bits, so a sum of these codes can be taken apart again.
    ss.notWhitelistedCode = 1;
    ss.expiredCode = 2;
    ss.blacklistedCode = 4;
    ss.switches = SqlWriter::Switches(s.town, s.address);
    store = std::make_unique<DBThread>(ss, programFolder, threadClock);
    store->Run();

    SavingSettings vs;
    vs.placeName = placeName;
    vs.placeId = args.placeId;
    vs.place = BannerPlace{s.town, s.address};
    vs.useSubfolders = s.useSubfolders;
    vs.imageFolder = imageFolder;
    vs.preOcr = s.preOcr;
    vs.postOcr = s.postOcr;
    vs.delayOcr = s.delayOcr;
    vs.preScene = s.preScene;
    vs.postScene = s.postScene;
    vs.delayScene = s.delayScene;
    // The saver's callback holds this plain pointer, so the store must outlive the saver.
    DBThread* rows = store.get();
    saver = std::make_unique<SalvaFramesThread>(
        vs, [rows](const TransitImageRow& row) { rows->AddImage(row); }, threadClock);
    saver->Run();

    // Gives both phases a valid start before any pin changes. This has to follow the creation of
    // the saver, because the setters skip a saver that does not exist.
    const wxDateTime now = wxDateTime::UNow();
    SetYellowStart(now);
    SetRedStart(now);
    return 0;
}

// Ignores its arguments and may be called repeatedly. The saver is stopped before the store and
// destroyed before it, since its callback adds rows to the store.
int MyIntegrator::Stop(wxString, int)
{
    if (saver) {
        saver->ClearFrames();
        saver->Stop();
    }
    if (store) store->Stop();
    saver.reset();
    store.reset();
    std::lock_guard<std::mutex> lock(ringLock);
    ring.clear();
    return 0;
}

void MyIntegrator::SetYellowStart(const wxDateTime& t)
{
    tracker.SetYellowStart(t);
    if (saver) saver->SetYellowStart(t);
}

void MyIntegrator::SetRedStart(const wxDateTime& t)
{
    tracker.SetRedStart(t);
    if (saver) saver->SetRedStart(t);
}

int MyIntegrator::SetPinStates(wxString text)
{
    const SignalSettings& s = tracker.settings;
    ForEachTagBlock(text, "BOARD", [&](const wxString& board) {
        if (!HasTagElement(board, "NAME")) return;
        const wxString name = GetTagValue(board, "NAME");
        if (name == s.yellowBoard) {
            // Only a step from 0 to 1 sets the start: the levels 0, 1, 1 set it once, and a new
            // start needs a 0 in between. The level is remembered across calls.
            ScanPin(board, s.yellowPin, [&](int value) {
                if (value == 1 && lastYellowLevel == 0) SetYellowStart(wxDateTime::UNow());
                lastYellowLevel = value;
            });
        }
        if (name == s.redBoard) {
            ScanPin(board, s.redPin, [&](int value) {
                if (value == 1 && lastRedLevel == 0) SetRedStart(wxDateTime::UNow());
                lastRedLevel = value;
            });
        }
    });
    return 0;
}

wxString MyIntegrator::GetPinCommands()
{
    wxString t;
    OpenTag(t, "BOARD");
    AddTag(t, "NAME", tracker.settings.aliveBoard);
    AddIntTag(t, "PINID", tracker.settings.alivePin);
    AddIntTag(t, "VALUE", 1);
    CloseTag(t, "BOARD");
    return t;
}

size_t MyIntegrator::RingSize() const
{
    std::lock_guard<std::mutex> lock(ringLock);
    return ring.size();
}

// The copy is made under the lock, so the caller can walk it freely, but its images still share
// pixels with the ring's entries.
std::deque<FrameEntry> MyIntegrator::Ring() const
{
    std::lock_guard<std::mutex> lock(ringLock);
    return ring;
}

}  // namespace signalwatch

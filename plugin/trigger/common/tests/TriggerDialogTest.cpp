// Both triggers' settings dialogs through the real plug-in files' ShowSettings, in a
// program-like tree holding the MJPEG camera (fed by ffmpeg), the fake camera and the fake
// board. A test pane stands in for the host's trigger pane and answers the dialogs' pin-state
// requests; questions are answered with wx's modal dialog hook. Lamps and the live picture
// are checked on the screen of the X server the tests run on.
#include <gtest/gtest.h>

#include <dirent.h>
#include <dlfcn.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <opencv2/imgcodecs.hpp>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/msgdlg.h>
#include <wx/propgrid/propgrid.h>
#include <wx/testing.h>
#include <wx/timer.h>

#include "DialogLayout.h"
#include "FakeControl.h"
#include "MessageIds.h"
#include "PeerProcess.h"
#include "PictureFit.h"
#include "PinStateRequest.h"
#include "TaggedText.h"
#include "TriggerPlugin.h"
#include "UserInput.h"
#include "platform/ProcessRunner.h"
#include "DorvTestPaths.h"

namespace {

namespace fs = std::filesystem;

enum {
    ID_LANE = 6001, ID_START = 6002, ID_STOP = 6003, ID_UPDATE = 6004, ID_REMOVE_AREA = 6006,
    ID_GRID = 6007, ID_SAVE_EXIT = 6008, ID_PAUSE = 6011
};

// The stream: 320 x 240, a white 80 x 80 box on black at y = 80 that jumps along its row.
const char kSource[] =
    "color=c=black:s=320x240:r=15[bg];color=c=white:s=80x80:r=15[b];"
    "[bg][b]overlay=x='20+mod(n*37,200)':y=80[out0]";

// A program-like tree: plugin/<kind>/<Type>.so, linked to the files the build made.
class Tree {
public:
    Tree()
    {
        char pattern[] = "/tmp/dorv-trigger-dialog-XXXXXX";
        root_ = mkdtemp(pattern);
        Link("trigger", DORV_BIN_DIR + "/plugin/trigger/PhaseGate.so");
        Link("trigger", DORV_BIN_DIR + "/plugin/trigger/DriftSense.so");
        Link("camera", DORV_BIN_DIR + "/plugin/camera/MJPEG.so");
        Link("camera", DORV_FAKES_DIR + "/plugin/camera/FakeCamera.so");
        Link("board", DORV_FAKES_DIR + "/plugin/board/FakeBoard.so");
    }
    ~Tree() { fs::remove_all(root_); }

    // A new instance of a trigger plug-in of the tree; the library stays loaded.
    TriggerPlugin* Create(const std::string& type)
    {
        void* lib = dlopen((root_ + "/plugin/trigger/" + type + ".so").c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!lib) return nullptr;
        auto factory = reinterpret_cast<CreateTriggerPluginFn>(dlsym(lib, DORV_TRIGGER_FACTORY));
        return factory ? factory() : nullptr;
    }

private:
    void Link(const std::string& kind, const std::string& file)
    {
        fs::create_directories(root_ + "/plugin/" + kind);
        fs::create_symlink(file, root_ + "/plugin/" + kind + "/" + fs::path(file).filename().string());
    }
    std::string root_;
};

// Stands in for the host's trigger pane: answers every pin-state request with its text.
class TestPane : public wxFrame {
public:
    TestPane() : wxFrame(nullptr, wxID_ANY, "Triggers") { Bind(DORV_EVT_MESSAGE, &TestPane::OnMessage, this); }

    wxString answer;
    int requests = 0;
    bool hold = false;                        // keep requests instead of answering them
    std::unique_ptr<wxThreadEvent> held;

private:
    void OnMessage(wxThreadEvent& event)
    {
        if (event.GetId() != ID_PIN_STATE_REQUEST) return;
        ++requests;
        if (hold) {
            held.reset(static_cast<wxThreadEvent*>(event.Clone()));
            return;
        }
        AnswerPinStateRequest(event, answer);
    }
};

int Threads()
{
    int n = 0;
    if (DIR* d = opendir("/proc/self/task")) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.') ++n;
        closedir(d);
    }
    return n;
}

wxDialog* OpenDialog()
{
    for (wxWindow* w : wxTopLevelWindows)
        if (w->IsShown() && w->GetLabel() == "Trigger Settings") return wxDynamicCast(w, wxDialog);
    return nullptr;
}

// Shows the plug-in's dialog with the pane as parent while a timer plays the steps in order,
// each handed the open dialog and returning true when done. A run that does not finish in
// two minutes fails and ends the dialog.
int ShowSettings(TriggerPlugin* trigger, TestPane& pane, const wxString& description,
                 std::vector<std::function<bool(wxDialog&)>> steps)
{
    size_t next = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    wxTimer timer;
    bool busy = false;
    timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        wxDialog* dlg = OpenDialog();
        if (!dlg || busy) return;
        busy = true;   // a step's own modal hook runs no nested tick
        if (std::chrono::steady_clock::now() > deadline) {
            ADD_FAILURE() << "step " << next << " never finished";
            timer.Stop();
            dlg->EndModal(-1);
        } else if (next < steps.size() && steps[next](*dlg)) {
            ++next;
        }
        busy = false;
    });
    // The steps count this dialog's requests: a pane kept from an earlier dialog of the same
    // case would otherwise let a step go on before this one showed a picture.
    pane.requests = 0;
    timer.Start(20);
    const int result = trigger->ShowSettings(&pane, description);
    timer.Stop();
    EXPECT_EQ(next, steps.size()) << "the dialog ended before its steps";
    EXPECT_EQ(OpenDialog(), nullptr);
    return result;
}

void Press(wxDialog& dlg, int id)
{
    wxCommandEvent ev(wxEVT_BUTTON, id);
    ev.SetEventObject(dlg.FindWindow(id));
    dlg.GetEventHandler()->ProcessEvent(ev);
}

wxButton* Button(wxDialog& dlg, int id) { return wxDynamicCast(dlg.FindWindow(id), wxButton); }
wxPropertyGrid* Grid(wxDialog& dlg) { return wxDynamicCast(dlg.FindWindow(ID_GRID), wxPropertyGrid); }
wxWindow* View(wxDialog& dlg) { return dlg.FindWindow("LiveView"); }

// Where the view shows a crop of w x h.
PictureRect Shown(wxDialog& dlg, int w, int h)
{
    const wxSize c = View(dlg)->GetClientSize();
    return FitPicture(c.x, c.y, w, h);
}

wxPoint At(const PictureRect& r, int px, int py)
{
    return wxPoint(r.left + r.width * px / 1000, r.top + r.height * py / 1000);
}

// The per mille a click at a corner's pixel gives (the pixel is the corner truncated).
wxString Wire(const char* key, const PictureRect& r, int px, bool x)
{
    const wxPoint p = At(r, x ? px : 0, x ? 0 : px);
    const int v = x ? (p.x - r.left) * 1000 / r.width : (p.y - r.top) * 1000 / r.height;
    return wxString::Format("<%s>%d<\\%s>", key, v, key);
}

void Mouse(wxWindow* view, wxEventType type, const wxPoint& p)
{
    wxMouseEvent ev(type);
    ev.SetPosition(p);
    ev.SetEventObject(view);
    view->GetEventHandler()->ProcessEvent(ev);
}

// Draws the four corners (per mille of the crop), moving the mouse to each before its
// click, and answers "Add detection area?", which the fourth click asks.
void DrawArea(wxDialog& dlg, const PictureRect& shown, const int corners[4][2], int answer)
{
    wxWindow* view = View(dlg);
    Mouse(view, wxEVT_LEFT_UP, At(shown, corners[0][0], corners[0][1]));
    for (int i = 1; i < 3; ++i) {
        Mouse(view, wxEVT_MOTION, At(shown, corners[i][0], corners[i][1]));
        Mouse(view, wxEVT_LEFT_UP, At(shown, corners[i][0], corners[i][1]));
    }
    Mouse(view, wxEVT_MOTION, At(shown, corners[3][0], corners[3][1]));
    wxTEST_DIALOG(Mouse(view, wxEVT_LEFT_UP, At(shown, corners[3][0], corners[3][1])),
                  wxExpectModal<wxMessageDialog>(answer).Describe("Add detection area?"));
}

void CloseAnswering(wxDialog& dlg, int answer)
{
    wxTEST_DIALOG(dlg.Close(), wxExpectModal<wxMessageDialog>(answer).Describe("Save parameters?"));
}

// The screen as the X server shows it (blue, green, red), or nothing without a display.
cv::Mat Screen(const std::string& keepAs = std::string())
{
    const char* display = std::getenv("DISPLAY");
    if (!display) return cv::Mat();
    wxTheApp->Yield(true);
    const std::string file = "/tmp/dorv-trigger-screen-" + std::to_string(getpid()) + ".png";
    RunProcess({"/usr/bin/ffmpeg", "-loglevel", "error", "-y", "-f", "x11grab", "-i", display, "-frames:v", "1", file},
               20000);
    cv::Mat shot = cv::imread(file);
    if (!keepAs.empty() && std::getenv("DORV_SCREENSHOT_DIR"))
        fs::copy_file(file, std::string(std::getenv("DORV_SCREENSHOT_DIR")) + "/" + keepAs + ".png",
                      fs::copy_options::overwrite_existing);
    fs::remove(file);
    return shot;
}

bool Near(const cv::Vec3b& bgr, int r, int g, int b)
{
    return std::abs(bgr[2] - r) <= 12 && std::abs(bgr[1] - g) <= 12 && std::abs(bgr[0] - b) <= 12;
}

// The three lamps of the view match (red, yellow, green) lit or dark.
bool LampsAre(wxDialog& dlg, const PictureRect& shown, int red, int yellow, int green)
{
    wxWindow* view = View(dlg);
    dlg.Raise();   // over any window another suite shows on the same display
    view->Refresh(false);
    view->Update();
    const cv::Mat s = Screen();
    if (s.empty()) return false;
    const wxPoint origin = view->GetScreenPosition();
    const int x = origin.x + shown.left + shown.width - 30 + 14, y0 = origin.y + shown.top + 10;
    auto px = [&](int dy) { return s.at<cv::Vec3b>(y0 + dy, x); };
    const bool r = red ? Near(px(14), 250, 50, 50) : Near(px(14), 50, 0, 0);
    const bool ye = yellow ? Near(px(40), 255, 200, 100) : Near(px(40), 0, 50, 50);
    const bool g = green ? Near(px(66), 50, 250, 50) : Near(px(66), 0, 50, 0);
    return r && ye && g;
}

// True when the view shows the stream's white box somewhere.
bool ShowsTheBox(wxDialog& dlg)
{
    wxWindow* view = View(dlg);
    dlg.Raise();
    const cv::Mat s = Screen();
    if (s.empty()) return false;
    const wxPoint o = view->GetScreenPosition();
    const wxSize c = view->GetClientSize();
    const cv::Mat inView = s(cv::Rect(o.x, o.y + 30, c.x, c.y - 30));
    int white = 0;
    for (int y = 0; y < inView.rows; y += 4)
        for (int x = 0; x < inView.cols; x += 4)
            if (Near(inView.at<cv::Vec3b>(y, x), 255, 255, 255)) ++white;
    return white > 100;
}

wxString Camera(const wxString& name, const wxString& type, const wxString& settings)
{
    wxString t;
    OpenTag(t, "NEWCAMERA");
    AddTag(t, "CAMNAME", name);
    AddTag(t, "CAMPLUGIN", type);
    AddTag(t, "CAMSETTINGS", settings);
    CloseTag(t, "NEWCAMERA");
    return t;
}

wxString Lane(const wxString& name, const wxString& camera)
{
    wxString t;
    OpenTag(t, "NEWLANE");
    AddTag(t, "LANENAME", name);
    AddTag(t, "LANECAMNAME", camera);
    AddIntTag(t, "LANEX1", 0);
    AddIntTag(t, "LANEY1", 0);
    AddIntTag(t, "LANEX2", 1000);
    AddIntTag(t, "LANEY2", 1000);
    CloseTag(t, "NEWLANE");
    return t;
}

// The project: "Gate" on the MJPEG peer (when a url is given), "Side" on the fake camera,
// lanes on a missing camera and on one whose type is a path, and the board "Lights".
wxString Project(const std::string& url)
{
    wxString cameras;
    if (!url.empty())
        cameras += Camera("Gate", "MJPEG",
                          wxString::FromUTF8("<VALUE>" + url + "<\\VALUE><VALUE><\\VALUE><VALUE><\\VALUE><VALUE>25<\\VALUE>"));
    cameras += Camera("Side", "FakeCamera", "<BPP>3<\\BPP>");
    cameras += Camera("Evil", "../camera/FakeCamera", "<BPP>3<\\BPP>");
    wxString t = "<PROJECT_CAMERAS>\n" + cameras + "<\\PROJECT_CAMERAS>\n<PROJECT_BOARDS>\n";
    t += "<NEWBOARD>\n<BNAME>Lights<\\BNAME>\n<BPLUG>FakeBoard<\\BPLUG>\n<\\NEWBOARD>\n<\\PROJECT_BOARDS>\n";
    t += "<PROJECT_LANES>\n";
    if (!url.empty()) t += Lane("In", "Gate");
    t += Lane("Side", "Side") + Lane("Nowhere", "Missing") + Lane("Bad", "Evil") + "<\\PROJECT_LANES>\n";
    return t;
}

const int kArea[4][2] = {{50, 250}, {950, 250}, {950, 750}, {50, 750}};

bool Contains(const wxString& text, const char* what) { return text.Contains(what); }

class TriggerDialog : public ::testing::Test {
protected:
    static void SetUpTestSuite() { tree_ = new Tree(); }
    static void TearDownTestSuite()
    {
        delete tree_;
        tree_ = nullptr;
    }
    void SetUp() override
    {
        FakeJournal::Clear();
        FakeScript::Reset();
        pane = new TestPane();
        pane->Show();
    }
    void TearDown() override { pane->Destroy(); }

    // Opens and closes the dialog once, so that the plug-in's loaders have scanned their
    // folders (their prototypes live as long as the process) before anything is counted.
    void Warm(TriggerPlugin* t)
    {
        ShowSettings(t, *pane, Project(""), {[](wxDialog& d) {
                         CloseAnswering(d, wxID_NO);
                         return true;
                     }});
        FakeJournal::Clear();
        live = FakeJournal::LiveObjects();
        threads = Threads();
    }

    // The journal holds, for every camera and board instance, the calls that let it go, and
    // every instance the dialog made is gone, with its threads.
    void ExpectReleased()
    {
        for (const FakeCall& c : FakeJournal::CallsOf("camera", "Start")) {
            const std::vector<std::string> ops = FakeJournal::Ops("camera", c.instance);
            EXPECT_NE(std::find(ops.begin(), ops.end(), "Stop"), ops.end()) << "camera " << c.instance;
            EXPECT_NE(std::find(ops.begin(), ops.end(), "Release"), ops.end()) << "camera " << c.instance;
        }
        for (const FakeCall& c : FakeJournal::CallsOf("board", "Start")) {
            const std::vector<std::string> ops = FakeJournal::Ops("board", c.instance);
            EXPECT_NE(std::find(ops.begin(), ops.end(), "Stop"), ops.end()) << "board " << c.instance;
        }
        EXPECT_EQ(FakeJournal::LiveObjects(), live);
        }

    static Tree* tree_;
    TestPane* pane = nullptr;
    int live = 0;
    int threads = 0;
};
Tree* TriggerDialog::tree_ = nullptr;

}  // namespace

TEST_F(TriggerDialog, PhaseGateSamplesTheCameraDrawsTheAreaAndShowsTheLamps)
{
    const int port = camtest::FreePort();
    const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/cam.mjpg";
    camtest::Process ffmpeg({"ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-re", "-f", "lavfi", "-i",
                             kSource, "-c:v", "mjpeg", "-q:v", "2", "-f", "mpjpeg", "-boundary_tag", "myboundary",
                             "-listen", "1", url});
    ASSERT_TRUE(ffmpeg.running() && camtest::WaitFor([&] { return camtest::Listening(port); }));

    TriggerPlugin* t = tree_->Create("PhaseGate");
    ASSERT_NE(t, nullptr);
    t->SetSettings("<RESET><\\RESET>");
    Warm(t);
    PictureRect shown;
    pane->answer = "<BOARD><NAME>Lights<\\NAME><PIN><ID>0<\\ID><VALUE>1<\\VALUE><\\PIN>"
                   "<PIN><ID>1<\\ID><VALUE>0<\\VALUE><\\PIN><\\BOARD>";
    const int result = ShowSettings(t, *pane, Project(url), {
        [&](wxDialog& d) {
            // Laid out from the client size: the view on the left three quarters, the lane
            // choice as tall as its text needs and the rows below it moved down.
            const wxSize c = d.GetClientSize();
            EXPECT_EQ(View(d)->GetPosition(), wxPoint(2, 2));
            EXPECT_EQ(View(d)->GetSize(), wxSize(3 * c.x / 4 - 2, c.y - 2));
            wxChoice* lanes = wxDynamicCast(d.FindWindow(ID_LANE), wxChoice);
            EXPECT_GE(lanes->GetSize().y, lanes->GetBestSize().y);
            const PictureRect g = trigger::LayOutDialog(c.x, c.y, lanes->GetSize().y).grid;
            EXPECT_EQ(Grid(d)->GetRect(), wxRect(g.left, g.top, g.width, g.height));
            EXPECT_EQ(Button(d, ID_SAVE_EXIT)->GetPosition(), wxPoint(3 * c.x / 4 + 2, c.y - 24));
            EXPECT_EQ(Button(d, ID_SAVE_EXIT)->GetLabel(), "Save && Exit");
            EXPECT_EQ(lanes->GetCount(), 4u);
            EXPECT_EQ(lanes->GetSelection(), 0);
            EXPECT_TRUE(Button(d, ID_START)->IsEnabled());
            EXPECT_FALSE(Button(d, ID_STOP)->IsEnabled());
            EXPECT_FALSE(Button(d, ID_PAUSE)->IsEnabled());
            // A lane whose camera has no entry, also for a type given as a path.
            for (int lane : {2, 3}) {
                lanes->SetSelection(lane);
                wxTEST_DIALOG(Press(d, ID_START),
                              wxExpectModal<wxMessageDialog>(wxID_OK).Describe("Cannot find video source"));
                EXPECT_TRUE(Button(d, ID_START)->IsEnabled());
                EXPECT_FALSE(Button(d, ID_STOP)->IsEnabled());
            }
            lanes->SetSelection(0);
            Press(d, ID_START);
            EXPECT_FALSE(Button(d, ID_START)->IsEnabled());
            EXPECT_TRUE(Button(d, ID_STOP)->IsEnabled());
            EXPECT_TRUE(Button(d, ID_PAUSE)->IsEnabled());
            EXPECT_EQ(Button(d, ID_PAUSE)->GetLabel(), "Pause Sampling");
            return true;
        },
        // Each sampled frame asks the pane for the pins.
        [&](wxDialog& d) { return pane->requests >= 3 && ShowsTheBox(d); },
        [&](wxDialog& d) {
            shown = Shown(d, 320, 240);
            DrawArea(d, shown, kArea, wxID_YES);
            return true;
        },
        // No red pin: the answers leave the lamps, the trigger is armed, motion opens it.
        [&](wxDialog&) { return t->GetTriggerState() == 1; },
        [&](wxDialog& d) { return LampsAre(d, shown, 1, 0, 0); },
        [&](wxDialog& d) {
            wxPropertyGrid* g = Grid(d);
            EXPECT_EQ(g->GetPropertyValueAsString("REDPIN"), "NO PIN");
            g->ChangePropertyValue("REDBOARD", 0);   // "Lights"
            wxPGProperty* pin = g->GetProperty("REDPIN");
            EXPECT_EQ(pin->GetChoices().GetCount(), 5u);   // NO PIN and the four inputs
            EXPECT_EQ(pin->GetValueAsString(), "NO PIN");
            EXPECT_EQ(pin->GetChoices().GetLabel(1), "IN0");
            g->ChangePropertyValue("REDPIN", 0);
            g->ChangePropertyValue("YELLOWBOARD", 0);
            g->ChangePropertyValue("YELLOWPIN", 1);
            g->ChangePropertyValue("MINYELLOW", 35);
            g->ChangePropertyValue("MAXRED", 0);
            Press(d, ID_UPDATE);
            return true;
        },
        // Now the answers light the lamps with their raw values.
        [&](wxDialog& d) { return LampsAre(d, shown, 1, 0, 0) && pane->requests > 10; },
        [&](wxDialog& d) {
            pane->answer = "<BOARD><NAME>Lights<\\NAME><PIN><ID>0<\\ID><VALUE>0<\\VALUE><\\PIN>"
                           "<PIN><ID>1<\\ID><VALUE>1<\\VALUE><\\PIN><\\BOARD>";
            return true;
        },
        [&](wxDialog& d) { return LampsAre(d, shown, 0, 1, 0); },
        [&](wxDialog& d) {
            pane->answer = "";
            return true;
        },
        [&](wxDialog& d) { return LampsAre(d, shown, 0, 0, 1); },
        [&](wxDialog& d) {
            Screen("phasegate-dialog");
            Press(d, ID_PAUSE);
            EXPECT_EQ(Button(d, ID_PAUSE)->GetLabel(), "Restart Sampling");
            Press(d, ID_PAUSE);
            EXPECT_EQ(Button(d, ID_PAUSE)->GetLabel(), "Pause Sampling");
            Press(d, ID_SAVE_EXIT);
            return true;
        },
    });
    EXPECT_EQ(result, 1);
    const wxString s = t->GetSettings(0);
    EXPECT_TRUE(Contains(s, "<REDBOARD>Lights<\\REDBOARD>"));
    EXPECT_TRUE(Contains(s, "<REDPIN>0<\\REDPIN>"));
    EXPECT_TRUE(Contains(s, "<YELLOWPIN>1<\\YELLOWPIN>"));
    EXPECT_TRUE(Contains(s, "<MINYELLOW>35<\\MINYELLOW>"));
    EXPECT_TRUE(Contains(s, "<MAXRED>-1<\\MAXRED>"));
    EXPECT_TRUE(Contains(s, "<ROIDEF>1<\\ROIDEF>"));
    EXPECT_TRUE(s.Contains(Wire("WIRE02X", shown, 950, true))) << s;
    EXPECT_TRUE(s.Contains(Wire("WIRE03Y", shown, 750, false))) << s;
    // The board was started with id -1 only to list its pins, and let go.
    ASSERT_FALSE(FakeJournal::CallsOf("board", "Start").empty());
    EXPECT_EQ(FakeJournal::CallsOf("board", "Start")[0].args, "Lights -1");
    ExpectReleased();
    t->Stop("PhaseGate", 0);
    delete t;
}

TEST_F(TriggerDialog, ClosingWithNoKeepsTheSavedAreaAndUpdateSavesIt)
{
    TriggerPlugin* t = tree_->Create("PhaseGate");
    ASSERT_NE(t, nullptr);
    t->SetSettings("<RESET><\\RESET>");
    Warm(t);
    const wxString before = t->GetSettings(0);
    PictureRect shown;
    int result = ShowSettings(t, *pane, Project(""), {
        [&](wxDialog& d) {
            Press(d, ID_START);   // "Side" on the fake camera
            return true;
        },
        [&](wxDialog& d) { return pane->requests >= 2; },
        [&](wxDialog& d) {
            shown = Shown(d, 320, 240);
            DrawArea(d, shown, kArea, wxID_YES);
            Grid(d)->ChangePropertyValue("MINYELLOW", 12);
            CloseAnswering(d, wxID_NO);
            return true;
        },
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(t->GetSettings(0), before);
    ExpectReleased();

    // Drawn, applied with "Update", then closed with No: the area stays.
    FakeJournal::Clear();
    live = FakeJournal::LiveObjects();
    result = ShowSettings(t, *pane, Project(""), {
        [&](wxDialog& d) {
            Press(d, ID_START);
            return true;
        },
        [&](wxDialog& d) { return pane->requests >= 2; },
        [&](wxDialog& d) {
            shown = Shown(d, 320, 240);
            DrawArea(d, shown, kArea, wxID_YES);
            Press(d, ID_UPDATE);
            CloseAnswering(d, wxID_NO);
            return true;
        },
    });
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(Contains(t->GetSettings(0), "<ROIDEF>1<\\ROIDEF>"));
    EXPECT_TRUE(t->GetSettings(0).Contains(Wire("WIRE01Y", shown, 250, false)));
    ExpectReleased();

    // Yes on closing applies the grid, the minimum yellow time too; No to a new area leaves none.
    FakeJournal::Clear();
    live = FakeJournal::LiveObjects();
    result = ShowSettings(t, *pane, Project(""), {
        [&](wxDialog& d) {
            Press(d, ID_START);
            return true;
        },
        [&](wxDialog& d) { return pane->requests >= 2; },
        [&](wxDialog& d) {
            DrawArea(d, Shown(d, 320, 240), kArea, wxID_NO);
            Grid(d)->ChangePropertyValue("MINYELLOW", 12);
            Grid(d)->ChangePropertyValue("MOTSENS", 100);
            CloseAnswering(d, wxID_YES);
            return true;
        },
    });
    EXPECT_EQ(result, 1);
    EXPECT_TRUE(Contains(t->GetSettings(0), "<MINYELLOW>12<\\MINYELLOW>"));
    EXPECT_TRUE(Contains(t->GetSettings(0), "<MOTSENS>100<\\MOTSENS>"));
    EXPECT_TRUE(Contains(t->GetSettings(0), "<ROIDEF>0<\\ROIDEF>"));
    ExpectReleased();
    t->Stop("PhaseGate", 0);
    delete t;
}

TEST_F(TriggerDialog, TypedValuesAreAppliedRefusedWhenOutOfRangeAndEscapeFirstRestoresTheRow)
{
    using namespace user_input;
    TriggerPlugin* t = tree_->Create("PhaseGate");
    ASSERT_NE(t, nullptr);
    t->SetSettings("<RESET><\\RESET><MOTSENS>25<\\MOTSENS>");
    const int result = ShowSettings(t, *pane, Project(""), {
        [&](wxDialog& d) {
            // Left in its editor when "Update" is clicked.
            EXPECT_TRUE(TypeIntoRow(Grid(d), "MINYELLOW", "12"));
            ClickWithMouse(Button(d, ID_UPDATE));
            EXPECT_TRUE(WaitFor([&] { return Contains(t->GetSettings(0), "<MINYELLOW>12<\\MINYELLOW>"); }));
            // A number no setting holds is refused, naming the row, and stays typed.
            EXPECT_TRUE(TypeIntoRow(Grid(d), "MAXRED", "4294967297"));
            wxTEST_DIALOG(ClickWithMouse(Button(d, ID_UPDATE)),
                          wxExpectModal<wxMessageDialog>(wxID_OK).Describe("MAXRED out of range"));
            EXPECT_EQ(Grid(d)->GetPropertyValueAsString("MAXRED"), "4294967297");
            EXPECT_FALSE(Contains(t->GetSettings(0), "<MAXRED>1<\\MAXRED>"));
            Grid(d)->ChangePropertyValue("MAXRED", -1);
            // Escape over a typed value takes it back and asks nothing.
            EXPECT_TRUE(TypeIntoRow(Grid(d), "MOTSENS", "80"));
            {
                wxTestingModalHook noQuestion(__FILE__, __LINE__);
                PressKey(WXK_ESCAPE);
                auto* editor = dynamic_cast<wxTextCtrl*>(Grid(d)->GetEditorControl());
                EXPECT_TRUE(WaitFor([&] { return editor && editor->GetValue() == "25"; }));
                noQuestion.CheckUnmetExpectations();
            }
            CloseAnswering(d, wxID_YES);
            return true;
        },
    });
    EXPECT_EQ(result, 1);
    EXPECT_TRUE(Contains(t->GetSettings(0), "<MINYELLOW>12<\\MINYELLOW>"));
    EXPECT_TRUE(Contains(t->GetSettings(0), "<MOTSENS>25<\\MOTSENS>"));
    t->Stop("PhaseGate", 0);
    delete t;
}

TEST_F(TriggerDialog, EscapeAndRemovingTheAreaAskFirst)
{
    TriggerPlugin* t = tree_->Create("PhaseGate");
    ASSERT_NE(t, nullptr);
    t->SetSettings("<RESET><\\RESET><ROIDEF>1<\\ROIDEF>");
    t->SetSettings("<REDPIN>-1<\\REDPIN><MOTSENS>25<\\MOTSENS><ROIDEF>1<\\ROIDEF><WIRE01X>100<\\WIRE01X>"
                   "<WIRE02X>900<\\WIRE02X><WIRE03X>900<\\WIRE03X><WIRE03Y>900<\\WIRE03Y><WIRE04Y>900<\\WIRE04Y>");
    Warm(t);
    const int result = ShowSettings(t, *pane, Project(""), {
        [&](wxDialog& d) {
            Press(d, ID_START);
            Press(d, ID_PAUSE);   // paused, then left by Escape
            wxTEST_DIALOG(Press(d, ID_REMOVE_AREA),
                          wxExpectModal<wxMessageDialog>(wxID_YES).Describe("Remove detection area?"));
            wxKeyEvent escape(wxEVT_CHAR_HOOK);
            escape.m_keyCode = WXK_ESCAPE;
            escape.SetEventObject(&d);
            wxTEST_DIALOG(d.GetEventHandler()->ProcessEvent(escape),
                          wxExpectModal<wxMessageDialog>(wxID_YES).Describe("Save parameters?"));
            return true;
        },
    });
    EXPECT_EQ(result, 1);
    EXPECT_TRUE(Contains(t->GetSettings(0), "<ROIDEF>0<\\ROIDEF>"));
    ExpectReleased();
    t->Stop("PhaseGate", 0);
    delete t;
}

TEST_F(TriggerDialog, DriftSenseSamplesDrawsAndIgnoresThePins)
{
    TriggerPlugin* t = tree_->Create("DriftSense");
    ASSERT_NE(t, nullptr);
    t->SetSettings("<RESET><\\RESET>");
    t->Start("", 1);
    pane->answer = "<BOARD><NAME>Lights<\\NAME><PIN><ID>0<\\ID><VALUE>1<\\VALUE><\\PIN><\\BOARD>";
    Warm(t);
    PictureRect shown;
    const int result = ShowSettings(t, *pane, Project(""), {
        [&](wxDialog& d) {
            wxPropertyGrid* g = Grid(d);
            EXPECT_EQ(g->GetPropertyValueAsString("OPMODE"), "LEVEL");
            EXPECT_EQ(g->GetPropertyValueAsLong("MOTPERS"), 4);
            EXPECT_EQ(g->GetProperty("MOTPERS")->GetLabel(), "Motion Persistence (Frames)");
            EXPECT_EQ(g->GetProperty("REDPIN"), nullptr);
            g->ChangePropertyValue("MOTPERS", 1);
            g->ChangePropertyValue("MOTSENS", 100);
            Press(d, ID_UPDATE);
            Press(d, ID_START);
            return true;
        },
        [&](wxDialog& d) { return pane->requests >= 2; },
        [&](wxDialog& d) {
            shown = Shown(d, 320, 240);
            DrawArea(d, shown, kArea, wxID_YES);
            return true;
        },
        // The fake camera's square moves each frame: the level output follows.
        [&](wxDialog&) { return t->GetTriggerState() == 1; },
        [&](wxDialog& d) {
            Press(d, ID_STOP);
            EXPECT_TRUE(Button(d, ID_START)->IsEnabled());
            EXPECT_FALSE(Button(d, ID_PAUSE)->IsEnabled());
            Press(d, ID_SAVE_EXIT);
            return true;
        },
    });
    EXPECT_EQ(result, 1);
    const wxString s = t->GetSettings(0);
    EXPECT_TRUE(Contains(s, "<MOTPERS>1<\\MOTPERS>"));
    EXPECT_TRUE(Contains(s, "<MOTSENS>100<\\MOTSENS>"));
    EXPECT_TRUE(Contains(s, "<ROIDEF>1<\\ROIDEF>"));
    EXPECT_TRUE(s.Contains(Wire("WIRE04X", shown, 50, true))) << s;
    ExpectReleased();
    t->Stop("DriftSense", 0);
    delete t;
}

TEST_F(TriggerDialog, AnAnswerAfterTheDialogClosedGoesNowhere)
{
    TriggerPlugin* t = tree_->Create("DriftSense");
    ASSERT_NE(t, nullptr);
    t->SetSettings("<RESET><\\RESET>");
    pane->hold = true;
    const int result = ShowSettings(t, *pane, Project(""), {
        [&](wxDialog& d) {
            Press(d, ID_START);
            return true;
        },
        [&](wxDialog& d) { return pane->held != nullptr; },
        [&](wxDialog& d) {
            CloseAnswering(d, wxID_NO);
            return true;
        },
    });
    EXPECT_EQ(result, 0);
    ASSERT_NE(pane->held, nullptr);
    EXPECT_EQ(PinStateRequester(*pane->held), nullptr);
    EXPECT_FALSE(AnswerPinStateRequest(*pane->held, "<BOARD><\\BOARD>"));
    wxTheApp->Yield(true);
    t->Stop("DriftSense", 0);
    delete t;
}

namespace {
class TestApp : public wxApp {
public:
    bool OnInit() override { return true; }
};
}  // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
    wxApp::SetInstance(new TestApp);
    if (!wxEntryStart(argc, argv)) {
        fprintf(stderr, "no display for the dialog tests (DISPLAY=%s)\n", getenv("DISPLAY") ? getenv("DISPLAY") : "");
        return 1;
    }
    wxTheApp->CallOnInit();
    wxSetAssertHandler([](const wxString& file, int line, const wxString& func, const wxString& cond,
                          const wxString& msg) {
        ADD_FAILURE() << "wx assertion " << cond.utf8_string() << " " << msg.utf8_string() << " at "
                      << file.utf8_string() << ":" << line;
    });
    {
        // The toolkit starts its own helper threads with the first window; not the dialogs'.
        wxDialog warm(nullptr, wxID_ANY, "warm-up");
        warm.Show();
        wxTheApp->Yield(true);
    }
    const int rc = RUN_ALL_TESTS();
    wxTheApp->OnExit();
    wxEntryCleanup();
    return rc;
}

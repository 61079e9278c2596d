// A real MJPEG camera (ffmpeg serving multipart JPEG on 127.0.0.1) configured in the camera
// pane through the generic dialog, sampled, and shown by the live view.
#include <dirent.h>

#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>

#include <wx/combobox.h>
#include <wx/dcmemory.h>
#include <wx/listctrl.h>
#include <wx/propgrid/propgrid.h>

#include "CameraDlg.h"
#include "DialogFixture.h"
#include "ParametriScheda.h"
#include "PeerProcess.h"
#include "ViewFrame.h"

namespace {
int ThreadCount()
{
    int n = 0;
    if (DIR* d = opendir("/proc/self/task")) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.') ++n;
        closedir(d);
    }
    return n;
}

bool Near(const wxImage& img, int x, int y, int r, int g, int b, int tolerance)
{
    return std::abs(img.GetRed(x, y) - r) <= tolerance && std::abs(img.GetGreen(x, y) - g) <= tolerance &&
           std::abs(img.GetBlue(x, y) - b) <= tolerance;
}
}

TEST_F(DialogTest, AnMjpegCameraAddedInThePaneSamplesAndShowsLive)
{
    // OpenCV's worker pool starts lazily and grows with the work it is given, at a pace of
    // its own (under ThreadSanitizer well after the first picture): without it every thread
    // counted below is the program's own.
    cv::setNumThreads(0);
    const int port = camtest::FreePort();
    ASSERT_GT(port, 0);
    const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/";
    camtest::Process ffmpeg({"ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-re", "-f", "lavfi", "-i",
                             "smptebars=size=160x120:rate=15", "-c:v", "mjpeg", "-q:v", "2", "-f", "mpjpeg",
                             "-boundary_tag", "myboundary", "-listen", "1", url});
    ASSERT_TRUE(ffmpeg.running());
    ASSERT_TRUE(camtest::WaitFor([&] { return camtest::Listening(port); }));

    auto* pane = new CameraDlg(parent, wxDefaultPosition, wxSize(300, 600));
    auto* view = new ViewFrame(parent, wxPoint(300, 0), wxSize(406, 326));
    wxPGProperty* type = pane->grid->GetPropertyByName("Type");
    type->SetValueFromString("MJPEG Camera");
    ASSERT_EQ("MJPEG Camera", type->GetValueAsString());
    pane->grid->SetPropertyValue("Name", "Peer");
    const wxString wanted = wxString::FromUTF8(url.c_str());
    prompts.Expect("modal", "Video Settings", "", [wanted](wxDialog& d) {
        auto& p = static_cast<ParametriScheda&>(d);
        EXPECT_TRUE(p.grid->GetPropertyByName("Password")->GetAttribute(wxPG_STRING_PASSWORD).GetBool());
        p.grid->SetPropertyValue("Connection String (i.e. http://mycamera/cgi-bin/mjpeg", wanted);
        p.grid->SetPropertyValue("Max FPS (0-30)", 15L);
        p.WriteAnswer();
        return 1;
    });
    wxCommandEvent add(wxEVT_BUTTON, CameraDlg::ID_ADD);
    pane->ProcessWindowEvent(add);
    ASSERT_EQ(1u, TheProject.cameras.GetCount());
    Camera& cam = TheProject.cameras[0];
    ASSERT_NE(nullptr, cam.plugin);
    EXPECT_EQ("MJPEG", cam.plugin->GetType());

    const int threadsBefore = ThreadCount();
    wxListEvent select(wxEVT_LIST_ITEM_SELECTED, CameraDlg::ID_LIST);
    select.m_itemIndex = 0;
    select.m_item.SetData(pane->list->GetItemData(0));
    pane->list->GetEventHandler()->ProcessEvent(select);
    wxCommandEvent start(wxEVT_BUTTON, CameraDlg::ID_START);
    pane->ProcessWindowEvent(start);
    ASSERT_NE(nullptr, cam.grabThread);

    view->FillCameraCombo();
    view->combo->SetSelection(1);
    wxCommandEvent pick(wxEVT_COMBOBOX, ViewFrame::ID_COMBO);
    view->combo->GetEventHandler()->ProcessEvent(pick);
    EXPECT_EQ(cam.id, TheProject.viewedCameraId);
    ASSERT_TRUE(camtest::WaitFor([] {
        wxMutexLocker l(TheProject.viewRingMutex);
        return !TheProject.cameraViewRing[0].empty();
    }));

    // 160 x 120 in 406 x 326 is drawn 400 x 300 at (3, 13); the top bars are 75% white,
    // yellow, cyan, green, magenta, red, blue, each a seventh of the width.
    wxBitmap bmp(406, 326, 24);
    {
        wxMemoryDC dc(bmp);
        view->Render(dc, 406, 326);
    }
    const wxImage img = bmp.ConvertToImage();
    const struct {
        int r, g, b;
    } bars[] = {{191, 191, 191}, {191, 191, 0}, {0, 191, 191}, {0, 191, 0}, {191, 0, 191}, {191, 0, 0}, {0, 0, 191}};
    for (int i = 0; i < 7; ++i) {
        const int x = 3 + (2 * i + 1) * 400 / 14;
        EXPECT_TRUE(Near(img, x, 13 + 100, bars[i].r, bars[i].g, bars[i].b, 40))
            << "bar " << i << " at " << x << ": " << int(img.GetRed(x, 113)) << "," << int(img.GetGreen(x, 113)) << ","
            << int(img.GetBlue(x, 113));
    }
    EXPECT_TRUE(Near(img, 1, 1, 0, 0, 0, 0));

    wxCommandEvent stop(wxEVT_BUTTON, CameraDlg::ID_STOP);
    pane->ProcessWindowEvent(stop);
    EXPECT_EQ(nullptr, cam.grabThread);
    EXPECT_EQ(0, cam.sampling);
    // The grab thread and the plug-in's reader are gone.
    EXPECT_TRUE(camtest::WaitFor([&] { return ThreadCount() <= threadsBefore; }, std::chrono::seconds(10)))
        << ThreadCount() << " threads, " << threadsBefore << " before the start";
    ExpectLocksFree();
}

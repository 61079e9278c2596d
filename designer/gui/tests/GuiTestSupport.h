#pragma once
// In-process window tests: one wx application for the whole program on the test services'
// X display, a wx assertion or a GTK warning fails the running test, and helpers to run
// queued events.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <wx/app.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/listctrl.h>
#include <wx/log.h>

#include "ToolkitLayout.h"

class WxTestEnvironment : public ::testing::Environment {
public:
    static bool Ready() { return ready_; }
    void SetUp() override
    {
        const char* display = std::getenv("DISPLAY");
        if (!display || !*display) return;
        static int argc = 1;
        static char name[] = "gui_tests";
        static char* argv[] = {name, nullptr};
        wxApp::SetInstance(new wxApp);
        if (!wxEntryStart(argc, argv)) return;
        wxTheApp->SetExitOnFrameDelete(false);
        wxSetAssertHandler(&WxTestEnvironment::FailOnAssert);
        toolkit::FailOnComplaints();
        delete wxLog::SetActiveTarget(new wxLogStderr);
        wxInitAllImageHandlers();
        ready_ = true;
    }
    void TearDown() override
    {
        if (ready_) wxEntryCleanup();
        ready_ = false;
    }

private:
    static void FailOnAssert(const wxString& file, int line, const wxString& func, const wxString& cond,
                             const wxString& msg)
    {
        ADD_FAILURE() << "wx assertion " << cond << " " << msg << " in " << func << " at " << file << ":" << line;
    }
    static inline bool ready_ = false;
};

#define DORV_REQUIRE_WX()                                                              \
    do {                                                                               \
        if (!WxTestEnvironment::Ready()) GTEST_SKIP() << "needs an X display (Xvfb)"; \
    } while (0)

// Runs every queued event (several rounds: handlers may queue more).
inline void RunPending()
{
    for (int i = 0; i < 5; ++i) {
        wxTheApp->ProcessPendingEvents();
        wxTheApp->Yield(true);
    }
}

// A button pressed as wx sends it from its window, then the queued events run.
inline void ClickButton(wxWindow* owner, int id)
{
    wxCommandEvent e(wxEVT_BUTTON, id);
    e.SetEventObject(owner->FindWindow(id));
    owner->ProcessWindowEvent(e);
    RunPending();
}

// A list row chosen as the list control reports it, with the row's item data.
inline void SelectRow(wxListCtrl* list, int listId, int row)
{
    wxListEvent e(wxEVT_LIST_ITEM_SELECTED, listId);
    e.SetEventObject(list);
    e.m_itemIndex = row;
    e.m_item.SetId(row);
    e.m_item.SetData(list->GetItemData(row));
    list->GetEventHandler()->ProcessEvent(e);
}

// A fresh folder under /tmp, removed with everything in it at destruction.
class TestFolder {
public:
    TestFolder()
    {
        char tmpl[] = "/tmp/dorv-gui-XXXXXX";
        if (mkdtemp(tmpl)) path_ = tmpl;
    }
    ~TestFolder()
    {
        std::error_code ec;
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    wxString wx() const { return wxString::FromUTF8(path_.c_str()); }

private:
    std::string path_;
};

#pragma once
// What the settings dialog's window tests share: the stub integrators pane that answers the
// pin-state requests, finding and driving the modal dialog, and screenshots for a person.
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/timer.h>

#include "FakeControl.h"
#include "MessageIds.h"
#include "PinStateRequest.h"
#include "SettingsDlg.h"
#include "TaggedText.h"
#include "platform/ProcessRunner.h"

namespace signalwatch {

// The integrators pane in place: it answers every pin-state request with the pins of both
// fake boards, which read the scripted pin values.
class HostPane : public wxFrame {
public:
    HostPane() : wxFrame(nullptr, wxID_ANY, "Integrators")
    {
        Bind(DORV_EVT_MESSAGE, &HostPane::OnRequest, this, ID_PIN_STATE_REQUEST);
    }
    int requests = 0;

private:
    void OnRequest(wxThreadEvent& event)
    {
        ++requests;
        wxString text;
        for (const char* board : {"Lights", "Gate"}) {
            OpenTag(text, "BOARD");
            AddTag(text, "NAME", board);
            for (int pin = 0; pin < 4; ++pin) {
                OpenTag(text, "PIN");
                AddIntTag(text, "ID", pin);
                AddIntTag(text, "VALUE", FakeScript::BoardPin(pin));
                CloseTag(text, "PIN");
            }
            CloseTag(text, "BOARD");
        }
        AnswerPinStateRequest(event, text);
    }
};

inline SettingsDlg* OpenDialog()
{
    for (wxWindow* w : wxTopLevelWindows)
        if (auto* d = dynamic_cast<SettingsDlg*>(w)) return d;
    return nullptr;
}

inline void Press(wxWindow* dlg, int id)
{
    wxCommandEvent ev(wxEVT_BUTTON, id);
    ev.SetEventObject(dlg->FindWindow(id));
    dlg->GetEventHandler()->ProcessEvent(ev);
}

inline wxButton* Button(wxWindow* dlg, int id) { return dynamic_cast<wxButton*>(dlg->FindWindow(id)); }

inline void Mouse(wxWindow* w, wxEventType type, const wxPoint& p)
{
    wxMouseEvent ev(type);
    ev.SetPosition(p);
    ev.SetEventObject(w);
    w->GetEventHandler()->ProcessEvent(ev);
}

// A picture of the screen for a person to judge, when DORV_SCREENSHOT_DIR names a folder.
inline void Screenshot(const std::string& name)
{
    const char* dir = std::getenv("DORV_SCREENSHOT_DIR");
    const char* display = std::getenv("DISPLAY");
    if (!dir || !display) return;
    wxTheApp->Yield(true);
    RunProcess({"/usr/bin/ffmpeg", "-loglevel", "error", "-y", "-f", "x11grab", "-i", display, "-frames:v", "1",
                std::string(dir) + "/" + name + ".png"},
               20000);
}

// Plays steps on the modal dialog that find() returns, every 20 ms while show() runs; each
// step returns true when it is done. A run that does not finish in four minutes is ended (a
// safety net only: the plate reader under ThreadSanitizer takes seconds a frame).
template <class Dialog>
int RunModalSteps(std::function<Dialog*()> find, std::function<int()> show,
                  std::vector<std::function<bool(Dialog*)>> steps)
{
    size_t next = 0;
    const wxLongLong deadline = wxGetLocalTimeMillis() + 240000;
    wxTimer timer;
    timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        Dialog* dlg = find();
        if (!dlg || !dlg->IsModal()) return;
        if (wxGetLocalTimeMillis() > deadline) {
            ADD_FAILURE() << "step " << next << " never finished";
            timer.Stop();
            wxCommandEvent save(wxEVT_BUTTON, SettingsDlg::ID_SAVE_EXIT);
            dlg->GetEventHandler()->ProcessEvent(save);
            return;
        }
        if (next < steps.size() && steps[next](dlg)) ++next;
        if (next == steps.size()) timer.Stop();
    });
    timer.Start(20);
    const int result = show();
    timer.Stop();
    EXPECT_EQ(next, steps.size());
    return result;
}

}  // namespace signalwatch

#pragma once
// Keys and mouse clicks as a user makes them: through the X server (XTest), into whatever
// window has the focus, so the toolkit and the grids see real input. The window must be
// shown on the test display. Each helper waits (generously bounded) for its input to land.
#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include <wx/app.h>
#include <wx/apptrait.h>
#include <wx/evtloop.h>
#include <wx/propgrid/propgrid.h>
#include <wx/textctrl.h>
#include <wx/toplevel.h>
#include <wx/uiaction.h>

namespace user_input {

// Runs what is queued as the program's own loop would: never inside wxYield, which does
// nothing when a handler is running already and holds back the log's messages meanwhile.
inline void Pump()
{
    wxEventLoopBase* loop = wxEventLoopBase::GetActive();
    static wxEventLoopBase* own = nullptr;
    if (!loop && !own) own = wxTheApp->GetTraits()->CreateEventLoop();
    wxEventLoopActivator activate(loop ? loop : own);
    wxTheApp->ProcessPendingEvents();
    for (int i = 0; i < 200 && wxEventLoopBase::GetActive()->Pending(); ++i) wxEventLoopBase::GetActive()->Dispatch();
    wxTheApp->ProcessPendingEvents();
}

// Runs the event loop until done() holds; false after about ten seconds.
inline bool WaitFor(const std::function<bool()>& done)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        Pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// Brings the window's top-level window to the front with the keyboard focus.
inline bool FocusWindowOf(wxWindow* w)
{
    auto* top = dynamic_cast<wxTopLevelWindow*>(wxGetTopLevelParent(w));
    if (!top) return false;
    if (!top->IsShown()) top->Show();
    top->Raise();
    return WaitFor([top] { return top->IsActive(); });
}

// Clicks a row's value, then types the text over what its editor holds. The row stays
// selected, its editor open with the typed text; nothing is committed.
inline bool TypeIntoRow(wxPropertyGrid* grid, const wxString& row, const std::string& text)
{
    if (!FocusWindowOf(grid)) return false;
    wxPGProperty* p = grid->GetPropertyByName(row);
    if (!p || !grid->SelectProperty(p, true)) return false;
    auto* editor = dynamic_cast<wxTextCtrl*>(grid->GetEditorControl());
    if (!editor) return false;
    editor->SetFocus();
    if (!WaitFor([editor] { return wxWindow::FindFocus() == editor; })) return false;
    editor->SelectAll();
    wxUIActionSimulator sim;
    sim.Text(text.c_str());
    Pump();
    const wxString want = wxString::FromUTF8(text.c_str());
    return WaitFor([editor, want] { return editor->GetValue() == want; });
}

// Presses a key (Return, Escape ...) into the window with the focus.
inline void PressKey(int key)
{
    wxUIActionSimulator sim;
    sim.Char(key);
    Pump();
}

// Moves the mouse onto the window and clicks it.
inline void ClickWithMouse(wxWindow* w)
{
    FocusWindowOf(w);
    wxUIActionSimulator sim;
    const wxSize s = w->GetSize();
    // From outside the window, so that it sees the pointer come in, whatever was there before.
    sim.MouseMove(w->ClientToScreen(wxPoint(-5, -5)));
    Pump();
    sim.MouseMove(w->ClientToScreen(wxPoint(s.x / 2, s.y / 2)));
    Pump();
    sim.MouseClick();
    Pump();
}

}  // namespace user_input

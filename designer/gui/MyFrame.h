#pragma once
// The main window. For now it does the start-up work the run-time core needs of it and
// shows the database status; the designer's panes come with the shell.
#include <wx/frame.h>

class CheckDBThread;
class wxThreadEvent;

class MyFrame : public wxFrame {
public:
    // Does not show the window; the application does.
    explicit MyFrame(int startMode);
    ~MyFrame() override;

    int StartupMode;

private:
    void OnDorvMessage(wxThreadEvent& event);
    void OnClose(wxCloseEvent& event);
    void StopCheckDBThread();

    CheckDBThread* checkDBThread = nullptr;
};

#pragma once
// The main window. For now it does the start-up work the run-time core needs of it and
// shows the database status; the designer's panes come with the shell.
#include <cstdint>
#include <vector>

#include <wx/frame.h>
#include <wx/timer.h>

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
    void OnTestStreamTimer(wxTimerEvent& event);

    CheckDBThread* checkDBThread = nullptr;
    // Feeds the stream named "testStream" (served only when a lane or camera bears that name).
    wxTimer testStreamTimer;
    int testStreamColumn = 0;
    std::vector<std::uint8_t> testStreamPicture;
};

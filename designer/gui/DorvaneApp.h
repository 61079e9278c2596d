#pragma once
// The application object: names the application, reads the start mode and shows the
// main window, which does all further start-up work.
#include <memory>

#include <wx/app.h>

class MyFrame;
class NetVideo;

class DorvaneApp : public wxApp {
public:
    ~DorvaneApp() override;
    bool OnInit() override;
    int OnExit() override;

private:
    MyFrame* frame = nullptr;
    std::unique_ptr<NetVideo> netVideo;
};

wxDECLARE_APP(DorvaneApp);

#pragma once
// The application object: names the application, reads the start mode and shows the
// main window, which does all further start-up work.
#include <memory>

#include <wx/app.h>

#include "DesignerShell.h"
#include "MyFrame.h"

class NetVideo;

class DorvaneApp : public wxApp {
public:
    DorvaneApp();
    ~DorvaneApp() override;
    bool OnInit() override;
    int OnExit() override;

protected:
    // What the main window works with (the program's own unless a test build says else).
    virtual MyFrameServices Services();
    // The folder of plug-ins, "apar.dat" and "layout.ini": the program's own.
    virtual wxString StartFolder();

private:
    MyFrame* frame = nullptr;
    std::unique_ptr<NetVideo> netVideo;
    DesignerShell shell;
};

#pragma once
// What the designer does once its start-up is passed, from its command line:
// "--open <file.dpj>" opens that project as Load Project does after its file dialog, and
// "--start-sampling" then starts every camera of it as its "Start Sampling" does.
#include <vector>

#include <wx/string.h>

class MyFrame;
class ProjectCommands;

struct StartOptions {
    wxString openProject;
    bool startSampling = false;
};

// Anywhere on the command line; "--open" without a file after it opens nothing.
StartOptions StartOptionsFromArgs(const std::vector<wxString>& args);

// Nothing when the start-up login was refused; a project that cannot be opened says so as
// Load does and starts no camera.
void ApplyStartOptions(MyFrame& frame, ProjectCommands& projects, const StartOptions& options);

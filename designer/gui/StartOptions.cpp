/*
 * Reads the command line into a StartOptions value and then applies it in order: the project is
 * loaded first, and cameras start only if that succeeded.
 */
#include "StartOptions.h"

#include "CameraRunControl.h"
#include "MyFrame.h"
#include "Project.h"
#include "ProjectCommands.h"

StartOptions StartOptionsFromArgs(const std::vector<wxString>& args)
{
    StartOptions o;
    for (size_t i = 1; i < args.size(); ++i) {
        // The inner ++i consumes the file name, so a file called "--start-sampling" is not taken
        // for the switch.
        if (args[i] == "--open" && i + 1 < args.size())
            o.openProject = args[++i];
        else if (args[i] == "--start-sampling")
            o.startSampling = true;
    }
    return o;
}

void ApplyStartOptions(MyFrame& frame, ProjectCommands& projects, const StartOptions& options)
{
    if (frame.loginRefused || options.openProject.empty()) return;
    if (!projects.LoadProjectFile(frame, options.openProject) || !options.startSampling) return;
    for (size_t i = 0; i < TheProject.cameras.GetCount(); ++i) {
        Camera& camera = TheProject.cameras[i];
        // A camera already sampling is not started a second time.
        if (camera.sampling) continue;
        camera.sampling = 1;
        CameraStart(camera, &frame);
    }
}

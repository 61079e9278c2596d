#pragma once
// The demo site: one MJPEG camera on a local stream and one lane over its whole frame read
// by the threaded plate reader, written as a project folder with the core's savers, the
// project file and the window layout.
#include <string>

struct DemoSite {
    std::string programFolder;   // the built program: its camera plug-ins and default tables
    std::string projectFolder;   // created when missing; "demo.dpj" and the records go here
    std::string cameraUrl;       // the multipart JPEG stream the camera reads
};

extern const char* const kDemoCameraName;
extern const char* const kDemoLaneName;

// Empty on success, else what went wrong. Uses TheProject and leaves it empty.
std::string WriteDemoProject(const DemoSite& site);

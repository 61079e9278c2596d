// Writes the demo project: demosite <program folder> <project folder> <camera stream URL>.
#include <cstdio>
#include <filesystem>
#include <string>

#include <wx/init.h>

#include "DemoProject.h"

namespace {
// Works on the text of the path, so the folder need not exist yet. From /home, "a/../demo/"
// becomes "/home/demo"; the size test keeps a bare "/" from becoming empty.
std::string Absolute(const char* path)
{
    std::string s = std::filesystem::absolute(path).lexically_normal().string();
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    return s;
}
}

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s <program folder> <project folder> <camera stream URL>\n", argv[0]);
        return 2;
    }
    // Keeps wxWidgets initialised until main returns, so it must be created before
    // WriteDemoProject runs.
    wxInitializer wx;
    if (!wx.IsOk()) return 1;
    DemoSite site;
    site.programFolder = Absolute(argv[1]);
    site.projectFolder = Absolute(argv[2]);
    site.cameraUrl = argv[3];
    const std::string error = WriteDemoProject(site);
    if (!error.empty()) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    std::printf("%s/demo.dpj\n", site.projectFolder.c_str());
    return 0;
}

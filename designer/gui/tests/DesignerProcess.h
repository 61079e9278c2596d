#pragma once
// The designer as a real process under X: starting it with its own environment, waiting for
// its end, finding its windows by title and typing into them as the keyboard does.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace designer_process {

using Clock = std::chrono::steady_clock;

inline std::string ReadFile(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline pid_t Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env, const std::string& outFile,
            const std::string& errFile = std::string())
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!outFile.empty()) posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (!errFile.empty()) posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<char*> a, e;
    for (const auto& s : argv) a.push_back(const_cast<char*>(s.c_str()));
    a.push_back(nullptr);
    for (const auto& s : env) e.push_back(const_cast<char*>(s.c_str()));
    e.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, a[0], &actions, nullptr, a.data(), e.data()) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// The lines of GTK criticals and warnings in a designer's error stream: each is a fault of the
// window that caused it (a widget given less room than it must have), though GTK only prints it.
inline std::string ToolkitComplaints(const std::string& errFile)
{
    std::stringstream in(ReadFile(errFile));
    std::string line, found;
    while (std::getline(in, line))
        if (line.find("Gtk-CRITICAL") != std::string::npos || line.find("Gtk-WARNING") != std::string::npos)
            found += line + "\n";
    return found;
}

// Waits for the child; false when it is still running at the deadline (then it is killed).
inline bool WaitExit(pid_t pid, int seconds, int& status)
{
    const auto deadline = Clock::now() + std::chrono::seconds(seconds);
    while (Clock::now() < deadline) {
        if (waitpid(pid, &status, WNOHANG) == pid) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return false;
}

// The display of the test services, or a private Xvfb of this test (always one when `own`).
class TestDisplay {
public:
    explicit TestDisplay(bool own = false)
    {
        if (const char* d = std::getenv("DISPLAY"); d && *d && !own) {
            name_ = d;
            return;
        }
        int fds[2];
        if (pipe(fds) != 0) return;
        const std::string fd = std::to_string(fds[1]);
        // No reset when the last client leaves: a connection made during a reset is refused.
        const pid_t pid = Spawn(
            {"/usr/bin/Xvfb", "-displayfd", fd, "-noreset", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"}, {}, "");
        close(fds[1]);
        if (pid <= 0) {
            close(fds[0]);
            return;
        }
        xvfb_ = pid;
        std::string number;
        char c;
        while (read(fds[0], &c, 1) == 1 && c != '\n') number.push_back(c);
        close(fds[0]);
        if (!number.empty()) name_ = ":" + number;
    }
    ~TestDisplay()
    {
        if (xvfb_ > 0) {
            kill(xvfb_, SIGTERM);
            int status;
            waitpid(xvfb_, &status, 0);
        }
    }
    const std::string& name() const { return name_; }

private:
    std::string name_;
    pid_t xvfb_ = -1;
};

inline long WindowPid(::Display* dpy, Window w)
{
    const Atom pidAtom = XInternAtom(dpy, "_NET_WM_PID", True);
    if (pidAtom == None) return -1;
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    long pid = -1;
    if (XGetWindowProperty(dpy, w, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after, &data) ==
            Success &&
        data && count == 1)
        pid = *reinterpret_cast<unsigned long*>(data);
    if (data) XFree(data);
    return pid;
}

// Windows of other programs on the shared display may go while they are looked at: such
// an error is no failure of this test.
inline int IgnoreXErrors(::Display*, XErrorEvent*) { return 0; }

// The viewable top-level window of that process with that title, or None. Under a window
// manager the program's window is a child of the manager's frame, one level further down.
inline Window FindWindow(::Display* dpy, pid_t pid, const char* title, Window under = None, int depth = 2)
{
    XSetErrorHandler(IgnoreXErrors);
    Window root, parent, *children = nullptr;
    unsigned int n = 0;
    Window found = None;
    if (!XQueryTree(dpy, under == None ? DefaultRootWindow(dpy) : under, &root, &parent, &children, &n)) return None;
    for (unsigned i = 0; i < n && found == None; ++i) {
        char* name = nullptr;
        XWindowAttributes attr;
        if (XFetchName(dpy, children[i], &name) && name && std::strcmp(name, title) == 0 &&
            WindowPid(dpy, children[i]) == pid && XGetWindowAttributes(dpy, children[i], &attr) &&
            attr.map_state == IsViewable)
            found = children[i];
        if (name) XFree(name);
    }
    for (unsigned i = 0; i < n && found == None && depth > 1; ++i) found = FindWindow(dpy, pid, title, children[i], depth - 1);
    if (children) XFree(children);
    return found;
}

// openbox on a display, as `make run` starts it on its own X server; ready once it has taken
// the screen.
class WindowManager {
public:
    explicit WindowManager(const std::string& display)
    {
        if (access("/usr/bin/openbox", X_OK) != 0) return;
        pid_ = Spawn({"/usr/bin/openbox", "--sm-disable"}, {"DISPLAY=" + display, "HOME=/nonexistent"}, "/dev/null", "/dev/null");
        ::Display* dpy = pid_ > 0 ? XOpenDisplay(display.c_str()) : nullptr;
        if (!dpy) return;
        const Atom check = XInternAtom(dpy, "_NET_SUPPORTING_WM_CHECK", False);
        const auto deadline = Clock::now() + std::chrono::seconds(30);
        while (!running_ && Clock::now() < deadline) {
            Atom type;
            int format;
            unsigned long count, after;
            unsigned char* data = nullptr;
            running_ = XGetWindowProperty(dpy, DefaultRootWindow(dpy), check, 0, 1, False, XA_WINDOW, &type, &format,
                                          &count, &after, &data) == Success &&
                       count == 1;
            if (data) XFree(data);
            if (!running_) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        XCloseDisplay(dpy);
    }
    ~WindowManager()
    {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            int status;
            waitpid(pid_, &status, 0);
        }
    }
    bool running() const { return running_; }

private:
    pid_t pid_ = -1;
    bool running_ = false;
};

// The rectangle of a window's frame on the screen: the window with the borders and title the
// window manager has told it of (_NET_FRAME_EXTENTS).
inline bool FrameOnScreen(::Display* dpy, Window w, int& x, int& y, int& width, int& height)
{
    XWindowAttributes attr;
    Window child;
    if (!XGetWindowAttributes(dpy, w, &attr) ||
        !XTranslateCoordinates(dpy, w, DefaultRootWindow(dpy), 0, 0, &x, &y, &child))
        return false;
    width = attr.width;
    height = attr.height;
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    const Atom extents = XInternAtom(dpy, "_NET_FRAME_EXTENTS", False);
    if (XGetWindowProperty(dpy, w, extents, 0, 4, False, XA_CARDINAL, &type, &format, &count, &after, &data) ==
            Success &&
        data && count == 4) {
        const auto* e = reinterpret_cast<unsigned long*>(data);
        x -= static_cast<int>(e[0]);
        y -= static_cast<int>(e[2]);
        width += static_cast<int>(e[0] + e[1]);
        height += static_cast<int>(e[2] + e[3]);
    }
    if (data) XFree(data);
    return true;
}

inline void SendClose(::Display* dpy, Window w)
{
    XEvent ev;
    std::memset(&ev, 0, sizeof ev);
    ev.xclient.type = ClientMessage;
    ev.xclient.window = w;
    ev.xclient.message_type = XInternAtom(dpy, "WM_PROTOCOLS", False);
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = static_cast<long>(XInternAtom(dpy, "WM_DELETE_WINDOW", False));
    ev.xclient.data.l[1] = CurrentTime;
    XSendEvent(dpy, w, False, NoEventMask, &ev);
    XFlush(dpy);
}

// The process's window of that title, or None when it ended or showed none in time.
inline Window WaitForWindow(::Display* dpy, pid_t pid, const char* title, int seconds = 60)
{
    Window w = None;
    int status = 0;
    const auto deadline = Clock::now() + std::chrono::seconds(seconds);
    while (w == None && Clock::now() < deadline && waitpid(pid, &status, WNOHANG) == 0) {
        w = FindWindow(dpy, pid, title);
        if (w == None) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return w;
}

// Keys as the keyboard gives them: the user name, Tab, the password, Tab to "Confirm"
// and the space bar on it.
inline void LogIn(::Display* dpy, Window login, const std::string& user, const std::string& password)
{
    XSetInputFocus(dpy, login, RevertToParent, CurrentTime);
    XSync(dpy, False);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    auto key = [&](KeySym sym) {
        const KeyCode code = XKeysymToKeycode(dpy, sym);
        XTestFakeKeyEvent(dpy, code, True, CurrentTime);
        XTestFakeKeyEvent(dpy, code, False, CurrentTime);
        XSync(dpy, False);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    };
    for (char c : user) key(static_cast<KeySym>(c));
    key(XK_Tab);
    for (char c : password) key(static_cast<KeySym>(c));
    key(XK_Tab);
    key(XK_space);
}

}  // namespace designer_process

#pragma once
// The RTSP server thread: GStreamer's RTSP server on a GLib main context of its own, one shared
// media factory mounted per live stream. Each prepared media gets a MyDeviceSource, attached to
// the stream in the registry while the media lives. Clients are served on a small pool of
// threads of their own, so a slow client or a description being built holds up no other.
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gst/gst.h>
#include <gst/rtsp-server/rtsp-server.h>
#include <wx/string.h>

#include "DorvApi.h"
#include "LiveStreamRegistry.h"
#include "MyDeviceSource.h"

struct RtspSettings {
    std::string address = "0.0.0.0";   // all addresses
    int port = 8554;                    // 0: a free port (tests)
    int retryMs = 60000;                // a busy port is tried again after this long
    unsigned sessionTimeoutS = 65;      // an idle client session is reclaimed after this long
    int clientThreads = 8;
    // When set, a picture's capture time is read from this clock rather than from the media's
    // own running time, so tests can stamp pictures without depending on how fast they run.
    Clock* stampClock = nullptr;
    // When set, the registry counts the pushes of each stream by this clock (tests pace them).
    Clock* rateClock = nullptr;
};

class Live555Thread {
public:
    Live555Thread(LiveStreamRegistry& registry, LiveSourceCounters& counters, const RtspSettings& settings);
    ~Live555Thread();
    Live555Thread(const Live555Thread&) = delete;
    Live555Thread& operator=(const Live555Thread&) = delete;

    void Run();
    // The server listens and the registry takes streams.
    bool Ready();
    // The port the server listens on, once ready.
    int Port();

    // Serves the stream at its path; an older mount of the name goes first.
    void Mount(const wxString& name);
    // Drops the mount (then "not found"), ends the clients playing it and its still-prepared media.
    void Unmount(const wxString& name);
    void UnmountAll();
    // Ends the event loop (also while the port is being retried). The thread then closes every
    // client, ends every media and waits for GStreamer to let go of them before it ends.
    void EndLoop();
    // Waits for the thread.
    void Wait();

private:
    struct Media {
        GstRTSPMedia* media;
        wxString name;
        std::shared_ptr<MyDeviceSource> source;
        GSource* grey;
    };
    void Entry();
    bool WaitForRetry();
    void EndStream(const std::string& path, const std::vector<GstRTSPMedia*>& medias);
    void CloseEverything(GstRTSPServer* server);
    bool WaitUntilReleased();
    void Track(GObject* object);
    static void OnReleased(gpointer self, GObject* gone);
    static void OnMediaConfigure(GstRTSPMediaFactory* factory, GstRTSPMedia* media, gpointer self);
    static void OnPrepared(GstRTSPMedia* media, gpointer self);
    static void OnUnprepared(GstRTSPMedia* media, gpointer self);
    static void OnClientConnected(GstRTSPServer* server, GstRTSPClient* client, gpointer self);
    static void OnNewSession(GstRTSPClient* client, GstRTSPSession* session, gpointer self);
    static GstRTSPStatusCode OnMediaRequest(GstRTSPClient* client, GstRTSPContext* ctx, gpointer self);

    LiveStreamRegistry& registry_;
    LiveSourceCounters& counters_;
    const RtspSettings settings_;
    GMainContext* context_;
    GMainLoop* loop_;
    GstRTSPMountPoints* mounts_;
    std::thread thread_;

    std::mutex mutex_;   // the fields below
    std::condition_variable wake_;
    bool stop_ = false;
    bool ready_ = false;
    int port_ = 0;
    GstRTSPServer* server_ = nullptr;
    std::map<wxString, std::string> mounted_;   // name -> path
    std::vector<Media> medias_;
    // Clients and medias GStreamer still holds, each carrying our handlers: the thread ends
    // only once none is left, so no callback can reach a destroyed server.
    std::set<GObject*> alive_;
    std::condition_variable released_;
    // The path each client last described or set up: GStreamer keeps that media prepared for
    // the client's next request, so ending a stream closes these clients too.
    std::map<const void*, std::string> clientPaths_;
};

// The program's RTSP settings: port 8554 on all addresses unless the environment names
// others (DORV_RTSP_PORT, DORV_RTSP_ADDRESS), as tests and hosts running two designers do.
DORV_API RtspSettings RtspSettingsFromEnvironment();

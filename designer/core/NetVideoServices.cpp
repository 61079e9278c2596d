/*
 * Gives the core a service object to call at any time: the installed one, or one that does nothing
 * and reports no running server, so callers need no null check.
 */
#include "NetVideoServices.h"

#include <atomic>

namespace {
class NoNetVideo : public NetVideoServices {
public:
    void StartRtspServer() override {}
    void RemoveAllLiveStreams() override {}
    void StopRtspServer() override {}
    bool RtspServerRunning() override { return false; }
    void AddLiveStream(const wxString&, int) override {}
    void RemoveLiveStream(const wxString&) override {}
    int HasLiveStream(const wxString&) override { return 0; }
    void SetLiveStreamSize(const wxString&, int, int) override {}
    void PushLiveFrame(const wxString&, const unsigned char*, int, int) override {}
    SoapThread* StartSoapThread(const wxString&, int, int) override { return nullptr; }
    WSDiscovery* StartWSDiscovery(const wxString&, int, int) override { return nullptr; }
};

NoNetVideo gNone;
std::atomic<NetVideoServices*> gInstalled{nullptr};
}

NetVideoServices& TheNetVideo()
{
    // Loaded once, so the test and the use see the same pointer even if another thread installs
    // services in between.
    NetVideoServices* s = gInstalled.load();
    return s ? *s : gNone;
}

void SetNetVideoServices(NetVideoServices* services) { gInstalled.store(services); }

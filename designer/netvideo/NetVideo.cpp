/*
 * Runs at most one RTSP server at a time over a registry of live streams, and starts the ONVIF and
 * discovery threads. mutex_ guards thread_ and the option fields and keeps a registry change
 * together with its mount, while pushed pictures go to the registry without it. Shutdown takes two
 * steps: RemoveAllLiveStreams drops the mounts and ends the loop, then StopRtspServer waits for
 * the thread.
 */
#include "NetVideo.h"

#include "OnvifSoapThread.h"
#include "WSDiscoveryResponder.h"

NetVideo::NetVideo(const RtspSettings& settings) : settings_(settings), registry_(settings.rateClock) {}

NetVideo::~NetVideo()
{
    if (thread_) {
        RemoveAllLiveStreams();
        StopRtspServer();
    }
}

void NetVideo::StartRtspServer()
{
    std::lock_guard<std::mutex> l(mutex_);
    // Between RemoveAllLiveStreams and StopRtspServer thread_ is still set, so a start there does
    // nothing; a restart needs StopRtspServer first.
    if (thread_) return;
    thread_ = std::make_unique<Live555Thread>(registry_, counters_, settings_);
    thread_->Run();
}

void NetVideo::RemoveAllLiveStreams()
{
    std::lock_guard<std::mutex> l(mutex_);
    // With this cleared, AddLiveStream and RemoveLiveStream return early even though thread_ still
    // exists.
    registry_.SetServerRunning(false);
    if (!thread_) return;
    thread_->UnmountAll();
    thread_->EndLoop();
}

void NetVideo::StopRtspServer()
{
    std::unique_ptr<Live555Thread> t;
    {
        std::lock_guard<std::mutex> l(mutex_);
        // Taken out under the lock but waited for outside it, so other calls are not held up while
        // clients are closed; a second stop finds null and returns.
        t.swap(thread_);
    }
    if (!t) return;
    t->EndLoop();
    t->Wait();
}

bool NetVideo::RtspServerRunning() { return registry_.ServerRunning(); }

void NetVideo::AddLiveStream(const wxString& name, int bitrate)
{
    std::lock_guard<std::mutex> l(mutex_);
    if (!thread_ || !registry_.ServerRunning()) return;
    // Registered before it is mounted, so a client cannot reach the path while the registry lacks
    // the stream.
    registry_.AddLiveStream(name, bitrate);
    thread_->Mount(name);
}

void NetVideo::RemoveLiveStream(const wxString& name)
{
    std::lock_guard<std::mutex> l(mutex_);
    if (!thread_ || !registry_.ServerRunning()) return;
    registry_.RemoveLiveStream(name);
    thread_->Unmount(name);
}

int NetVideo::HasLiveStream(const wxString& name) { return registry_.HasLiveStream(name); }

void NetVideo::SetLiveStreamSize(const wxString& name, int width, int height)
{
    registry_.SetLiveStreamSize(name, width, height);
}

void NetVideo::PushLiveFrame(const wxString& name, const unsigned char* pixels, int width, int height)
{
    registry_.PushLiveFrame(name, pixels, width, height);
}

SoapThread* NetVideo::StartSoapThread(const wxString& name, int port, int bitrate)
{
    OnvifSoapOptions options;
    {
        std::lock_guard<std::mutex> l(mutex_);
        options.addresses = addresses_;
        // The port really listened on wins: with settings_.port 0 and the server on 40123, 40123
        // is passed on; before it listens, the configured 0 is.
        options.rtspPort = thread_ && thread_->Port() > 0 ? thread_->Port() : settings_.port;
        options.credentials = credentials_;
        if (!settings_.address.empty() && settings_.address != "0.0.0.0") options.rtspHost = settings_.address;
    }
    auto* soap = new OnvifSoapThread(std::string(name.utf8_str()), port, bitrate, options);
    soap->Run();
    return soap;
}
WSDiscovery* NetVideo::StartWSDiscovery(const wxString& name, int servicePort, int udpPort)
{
    DiscoveryOptions options;
    {
        std::lock_guard<std::mutex> l(mutex_);
        options.addresses = addresses_;
        options.folder = discoveryFolder_;
    }
    auto* discovery = new WSDiscoveryResponder(std::string(name.utf8_str()), servicePort, udpPort, options);
    discovery->Run();
    return discovery;
}

void NetVideo::SetOnvifCredentials(const std::string& user, const std::string& password)
{
    std::lock_guard<std::mutex> l(mutex_);
    credentials_ = OnvifCredentials{user, password};
}

void NetVideo::SetHostAddressSource(const HostAddressSource& source)
{
    std::lock_guard<std::mutex> l(mutex_);
    addresses_ = source;
}

void NetVideo::SetDiscoveryFolder(const std::string& folder)
{
    std::lock_guard<std::mutex> l(mutex_);
    discoveryFolder_ = folder;
}

int NetVideo::RtspPort()
{
    std::lock_guard<std::mutex> l(mutex_);
    return thread_ ? thread_->Port() : 0;
}

long NetVideo::SourcesCreated() { return counters_.sources.load(); }
long NetVideo::PicturesEncoded() { return counters_.encoded.load(); }

#pragma once
// The network video services of the designer: the live stream registry and the RTSP server
// thread behind the core's NetVideoServices seam. The ONVIF SOAP and discovery threads are
// not served here yet: those starts answer null.
#include <memory>
#include <mutex>

#include "Live555Thread.h"
#include "LiveStreamRegistry.h"
#include "NetVideoServices.h"

class DORV_API NetVideo : public NetVideoServices {
public:
    explicit NetVideo(const RtspSettings& settings = RtspSettings());
    ~NetVideo() override;

    void StartRtspServer() override;
    void RemoveAllLiveStreams() override;
    void StopRtspServer() override;
    bool RtspServerRunning() override;
    void AddLiveStream(const wxString& name, int bitrate) override;
    void RemoveLiveStream(const wxString& name) override;
    int HasLiveStream(const wxString& name) override;
    void SetLiveStreamSize(const wxString& name, int width, int height) override;
    void PushLiveFrame(const wxString& name, const unsigned char* pixels, int width, int height) override;
    SoapThread* StartSoapThread(const wxString& name, int port, int bitrate) override;
    WSDiscovery* StartWSDiscovery(const wxString& name, int servicePort, int udpPort) override;

    // The port the RTSP server listens on (0 until it does).
    int RtspPort();
    // Encoder sources made and pictures encoded so far.
    long SourcesCreated();
    long PicturesEncoded();

private:
    const RtspSettings settings_;
    LiveStreamRegistry registry_;
    LiveSourceCounters counters_;
    std::mutex mutex_;   // registry changes and the mounts move together
    std::unique_ptr<Live555Thread> thread_;
};

#pragma once
// The network video services of the designer behind the core's NetVideoServices seam: the
// live stream registry with the RTSP server thread, and the ONVIF device service of each lane
// and camera.
#include <memory>
#include <mutex>

#include "Live555Thread.h"
#include "LiveStreamRegistry.h"
#include "NetVideoServices.h"
#include "OnvifAccess.h"
#include "OnvifDeviceConfig.h"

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
    void SetOnvifCredentials(const std::string& user, const std::string& password) override;

    // The addresses the ONVIF answers advertise (this computer's IPv4 addresses by default).
    void SetHostAddressSource(const HostAddressSource& source);
    // Where the discovery responders find "templ/" and write "req.xml" (the program folder
    // by default).
    void SetDiscoveryFolder(const std::string& folder);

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
    HostAddressSource addresses_ = LocalIPv4Addresses;
    std::string discoveryFolder_;
    OnvifCredentials credentials_;
};

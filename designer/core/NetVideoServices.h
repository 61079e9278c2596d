#pragma once
// What the core calls of the network video services: the live H.264 stream registry of the
// RTSP server, the ONVIF SOAP thread and the WS-Discovery responder of a lane or camera.
// Stream names are lane and camera names, compared exactly (case-sensitively).
#include <string>
#include <wx/string.h>
#include "DorvApi.h"

// A running ONVIF SOAP server thread.
class SoapThread {
public:
    virtual ~SoapThread() = default;
    // The video size the ONVIF answers report; stored only when width or height change.
    virtual int SetVideoSize(int width, int height, int fps) = 0;
    // Ends the SOAP server context so that the accept loop returns and waits for the thread.
    virtual void Stop() = 0;
};

// A running WS-Discovery responder thread.
class WSDiscovery {
public:
    virtual ~WSDiscovery() = default;
    // Closes the UDP socket and waits for the thread.
    virtual void Stop() = 0;
};

class NetVideoServices {
public:
    virtual ~NetVideoServices() = default;
    // Starts the RTSP server thread (the main window, before any project is opened).
    virtual void StartRtspServer() = 0;
    // Removes every stream and ends the server's event loop (the main window's close).
    virtual void RemoveAllLiveStreams() = 0;
    // Ends the RTSP server thread and waits for it.
    virtual void StopRtspServer() = 0;
    // Whether the RTSP server thread runs; the overlay streams are fed only then.
    virtual bool RtspServerRunning() = 0;
    // Registers a stream of that name encoding at bitrate; nothing while the server is down.
    virtual void AddLiveStream(const wxString& name, int bitrate) = 0;
    // Removes every stream of that name; an unknown name changes nothing.
    virtual void RemoveLiveStream(const wxString& name) = 0;
    virtual int HasLiveStream(const wxString& name) = 0;
    // Picture size for the next client's encoder (640 x 480 until set).
    virtual void SetLiveStreamSize(const wxString& name, int width, int height) = 0;
    // Encodes width x height 3-byte pixels into the stream while one of its clients is
    // active, else drops them; the caller may release the pixels when it returns.
    virtual void PushLiveFrame(const wxString& name, const unsigned char* pixels, int width,
                               int height) = 0;
    // Created and running; null when the service cannot be made here.
    virtual SoapThread* StartSoapThread(const wxString& name, int port, int bitrate) = 0;
    virtual WSDiscovery* StartWSDiscovery(const wxString& name, int servicePort, int udpPort) = 0;
    // The ONVIF user the devices started from now on ask for (UTF-8; an empty user: none).
    virtual void SetOnvifCredentials(const std::string& /*user*/, const std::string& /*password*/) {}
};

// The services the core uses: the installed ones, or a stand-in without RTSP server that
// makes no threads.
DORV_API NetVideoServices& TheNetVideo();
// Installs services (null restores the stand-in); the caller keeps ownership. Call only while
// no lane or camera runs.
DORV_API void SetNetVideoServices(NetVideoServices* services);

#pragma once
// The live stream registry behind the RTSP server: named streams with their bit rate and
// picture size, fed by PushLiveFrame and encoded only while a client session is active.
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>
#include <wx/string.h>
#include "DorvApi.h"

// The encoder of one client session.
class LiveFrameSink {
public:
    virtual ~LiveFrameSink() = default;
    virtual void Encode(const unsigned char* pixels, int width, int height) = 0;
    // The pictures of the stream now come this many a second (counted by the registry).
    virtual void SetPictureRate(int) {}
};

class Clock;

class DORV_API LiveStreamRegistry {
public:
    // The clock pushes are counted by (the system's unless tests give one).
    explicit LiveStreamRegistry(Clock* clock = nullptr);
    void SetServerRunning(bool running);
    bool ServerRunning();

    // Registers the stream; an entry of the same name is replaced (its client goes with it).
    void AddLiveStream(const wxString& name, int bitrate);
    void RemoveLiveStream(const wxString& name);
    int HasLiveStream(const wxString& name);
    void SetLiveStreamSize(const wxString& name, int width, int height);
    void PushLiveFrame(const wxString& name, const unsigned char* pixels, int width, int height);

    // Client sessions (the RTSP server's side). Attach gives the stream of that name a
    // session encoder; false when no such stream is registered.
    bool AttachClient(const wxString& name, std::shared_ptr<LiveFrameSink> sink);
    // Detaches sink only: a newer session's encoder may already have taken its place. A push
    // that found the entry earlier may still hold the sink; it is shared for that reason.
    void DetachClient(const wxString& name, const LiveFrameSink* sink);
    // Size, bit rate and picture rate the next client's encoder of that stream would take; the
    // rate is 0 until pushes were counted.
    bool StreamSettings(const wxString& name, int& width, int& height, int& bitrate, int* fps = nullptr);

private:
    struct Stream {
        wxString name;
        int bitrate = 0;
        int width = 640, height = 480;
        std::mutex lock;
        std::shared_ptr<LiveFrameSink> client;
        // Pushes counted since rateTick; fps the last counted rate.
        std::uint32_t rateTick = 0;
        int pushes = 0;
        int fps = 0;
    };
    void CountPush(Stream& s);
    std::shared_ptr<Stream> Find(const wxString& name);

    Clock& clock_;
    std::mutex registryMutex_;
    bool running_ = false;
    std::vector<std::shared_ptr<Stream>> streams_;
};

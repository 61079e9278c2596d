/*
 * Calls that change streams or services write one line of text through Rec, and the stream changes
 * are then forwarded to the registry, so a test can check both the order of calls and the state
 * they leave. The queries HasLiveStream and RtspServerRunning go straight to the registry and
 * leave no line. The objects handed out by StartSoapThread and StartWSDiscovery keep a pointer
 * back to this recorder, so it must outlive them.
 */
#pragma once
// Network video services for tests: the real stream registry (encoding only while a client
// is attached) with every call the core makes written to a journal, and SOAP and discovery
// threads that count how many of them are alive.
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>
#include "LiveStreamRegistry.h"
#include "NetVideoServices.h"

class RecordingNetVideo : public NetVideoServices {
public:
    LiveStreamRegistry registry;
    // Raised in the constructors and lowered in the destructors of Soap and Discovery, so zero
    // means the objects were deleted, not merely stopped.
    std::atomic<int> liveSoap{0};
    std::atomic<int> liveDiscovery{0};

    // Returns a copy made under the lock, so the caller can walk it while other threads go on
    // recording.
    std::vector<std::string> Calls()
    {
        std::lock_guard<std::mutex> l(mutex_);
        return calls_;
    }
    void ClearCalls()
    {
        std::lock_guard<std::mutex> l(mutex_);
        calls_.clear();
    }
    // Calls whose text starts with prefix.
    std::vector<std::string> CallsStarting(const std::string& prefix)
    {
        std::vector<std::string> out;
        for (const std::string& c : Calls())
            if (c.compare(0, prefix.size(), prefix) == 0) out.push_back(c);
        return out;
    }

    void StartRtspServer() override
    {
        Rec("StartRtsp");
        registry.SetServerRunning(true);
    }
    // Runs when RemoveAllLiveStreams is called, before it does anything.
    std::function<void()> beforeRemoveAll;
    bool removeAllSeen = false;
    void RemoveAllLiveStreams() override
    {
        // The hook runs without the mutex held, so it may call Calls() itself, and it still sees
        // removeAllSeen as false.
        if (beforeRemoveAll) beforeRemoveAll();
        removeAllSeen = true;
        Rec("RemoveAll");
        registry.SetServerRunning(false);
    }
    // Only journalled: the registry's running flag is dropped by RemoveAllLiveStreams.
    void StopRtspServer() override { Rec("StopRtsp"); }
    bool RtspServerRunning() override { return registry.ServerRunning(); }
    void AddLiveStream(const wxString& name, int bitrate) override
    {
        Rec("Add " + name + wxString::Format(" %d", bitrate));
        registry.AddLiveStream(name, bitrate);
    }
    void RemoveLiveStream(const wxString& name) override
    {
        Rec("Remove " + name);
        registry.RemoveLiveStream(name);
    }
    int HasLiveStream(const wxString& name) override { return registry.HasLiveStream(name); }
    void SetLiveStreamSize(const wxString& name, int width, int height) override
    {
        Rec("Size " + name + wxString::Format(" %dx%d", width, height));
        registry.SetLiveStreamSize(name, width, height);
    }
    void PushLiveFrame(const wxString& name, const unsigned char* pixels, int width, int height) override
    {
        Rec("Push " + name + wxString::Format(" %dx%d", width, height));
        registry.PushLiveFrame(name, pixels, width, height);
    }
    SoapThread* StartSoapThread(const wxString& name, int port, int bitrate) override
    {
        Rec("Soap " + name + wxString::Format(" %d %d", port, bitrate));
        // The caller owns the raw pointer; liveSoap falls only when it is deleted.
        return new Soap(this, name);
    }
    void SetOnvifCredentials(const std::string& user, const std::string& password) override
    {
        Rec(wxString::FromUTF8("OnvifCredentials " + user + " " + password));
    }
    WSDiscovery* StartWSDiscovery(const wxString& name, int servicePort, int udpPort) override
    {
        Rec("Discovery " + name + wxString::Format(" %d %d", servicePort, udpPort));
        return new Discovery(this);
    }

private:
    struct Soap : SoapThread {
        RecordingNetVideo* owner;
        wxString name;
        Soap(RecordingNetVideo* o, const wxString& n) : owner(o), name(n) { ++owner->liveSoap; }
        ~Soap() override { --owner->liveSoap; }
        int SetVideoSize(int w, int h, int fps) override
        {
            owner->Rec("SoapSize " + name + wxString::Format(" %dx%d %d", w, h, fps));
            return 0;
        }
        void Stop() override { owner->Rec("SoapStop " + name); }
    };
    struct Discovery : WSDiscovery {
        RecordingNetVideo* owner;
        explicit Discovery(RecordingNetVideo* o) : owner(o) { ++owner->liveDiscovery; }
        ~Discovery() override { --owner->liveDiscovery; }
        // Leaves no line, so journals show a discovery starting but not stopping.
        void Stop() override {}
    };
    // Takes the non-recursive mutex, so it must not be called by code that already holds it.
    void Rec(const wxString& s)
    {
        std::lock_guard<std::mutex> l(mutex_);
        calls_.push_back(std::string(s.utf8_str()));
    }
    std::mutex mutex_;
    std::vector<std::string> calls_;
};

// A client session encoder that counts what it is given.
struct CountingClient : LiveFrameSink {
    std::atomic<int> frames{0};
    std::atomic<int> width{0}, height{0};
    void Encode(const unsigned char*, int w, int h) override
    {
        ++frames;
        // The size of the latest frame replaces the previous one; only frames accumulates.
        width = w;
        height = h;
    }
};

#pragma once
// The ONVIF device service of one lane or camera: a thread that listens on the device's TCP
// port and hands each connection, once it has sent its first bytes, to a small pool of workers
// that serve its one SOAP request with the Device, Events, Media and Display services of the
// generated binding (each on a copy of the runtime context), answering from the device
// description. Every connection is closed at most a few seconds after its accept, served or
// not, so a slow or silent client holds neither the device nor another client.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <ctime>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "NetVideoServices.h"
#include "OnvifAccess.h"
#include "OnvifDeviceConfig.h"

struct soap;

struct OnvifSoapOptions {
    HostAddressSource addresses = LocalIPv4Addresses;
    int rtspPort = 8554;
    std::string rtspHost;             // the RTSP server's address when it listens on one only
    std::time_t (*now)() = nullptr;   // the wall clock of the date-and-time answer (time() when null)
    int bindRetryMs = 60000;          // a busy port is tried again after this long
    OnvifCredentials credentials;     // no user: every request is served
};

class DORV_API OnvifSoapThread : public SoapThread {
public:
    // From its accept to its answer, a connection has this long.
    static constexpr int kRequestMs = 5000;
    // Connections of one device open at once, waiting or served; more are closed at once.
    static constexpr int kMaxConnections = 32;
    // Requests of one device read and answered at once.
    static constexpr int kWorkers = 4;

    OnvifSoapThread(const std::string& name, int port, int bitRate,
                    const OnvifSoapOptions& options = OnvifSoapOptions());
    ~OnvifSoapThread() override;
    OnvifSoapThread(const OnvifSoapThread&) = delete;
    OnvifSoapThread& operator=(const OnvifSoapThread&) = delete;

    void Run();
    // A new width or height is stored with the rate, and the bit-rate limit becomes 512; the
    // same size with another rate changes nothing. Answers from the next connection on.
    int SetVideoSize(int width, int height, int fps) override;
    // Ends the thread and its workers within about a second (they look at the stop flag every
    // 100 ms while they wait) and waits for them; they alone close their sockets.
    void Stop() override;

    // Whether the port is bound; waits at most timeoutMs for it.
    bool WaitListening(int timeoutMs);
    // How many times the port could not be bound.
    int BindFailures();
    // The description as the thread keeps it (the addresses are made for each connection).
    OnvifDeviceConfig Description();

private:
    struct Connection;
    void Entry();
    void Listen(struct soap* master);
    void Accept(struct soap* master, std::vector<std::unique_ptr<Connection>>& waiting);
    void Hand(std::unique_ptr<Connection> c);
    void Worker();
    void Serve(Connection& c);
    void Close(std::unique_ptr<Connection> c);
    bool WaitStop(int ms);   // true when asked to stop
    static size_t ReceiveUntilDeadline(struct soap* s, char* buf, size_t len);

    const std::string name_;
    const int port_;
    const int bitRate_;
    const OnvifSoapOptions options_;

    std::mutex mutex_;   // the description, the listening state and the stop wake-up
    std::condition_variable changed_;
    OnvifDeviceConfig config_;
    bool listening_ = false;
    int bindFailures_ = 0;
    std::atomic<bool> stop_{false};
    size_t (*defaultRecv_)(struct soap*, char*, size_t) = nullptr;
    std::thread thread_;

    std::mutex poolMutex_;   // the fields below
    std::condition_variable poolWake_;
    std::deque<std::unique_ptr<Connection>> ready_;   // bytes came: for the next free worker
    std::vector<std::thread> workers_;
    int idleWorkers_ = 0;
    int open_ = 0;   // connections accepted and not yet closed
};

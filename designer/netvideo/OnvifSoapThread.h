#pragma once
// The ONVIF device service of one lane or camera: a thread that listens on the device's TCP
// port and serves one SOAP request per connection with the Device, Events, Media and Display
// services of the generated binding, answering from the device description it keeps.
#include <atomic>
#include <condition_variable>
#include <ctime>
#include <mutex>
#include <string>
#include <thread>

#include "NetVideoServices.h"
#include "OnvifAccess.h"
#include "OnvifDeviceConfig.h"

struct soap;

struct OnvifSoapOptions {
    HostAddressSource addresses = LocalIPv4Addresses;
    int rtspPort = 8554;
    std::time_t (*now)() = nullptr;   // the wall clock of the date-and-time answer (time() when null)
    int bindRetryMs = 60000;          // a busy port is tried again after this long
    OnvifCredentials credentials;     // no user: every request is served
};

class DORV_API OnvifSoapThread : public SoapThread {
public:
    OnvifSoapThread(const std::string& name, int port, int bitRate,
                    const OnvifSoapOptions& options = OnvifSoapOptions());
    ~OnvifSoapThread() override;
    OnvifSoapThread(const OnvifSoapThread&) = delete;
    OnvifSoapThread& operator=(const OnvifSoapThread&) = delete;

    void Run();
    // A new width or height is stored with the rate, and the bit-rate limit becomes 512; the
    // same size with another rate changes nothing. Answers from the next connection on.
    int SetVideoSize(int width, int height, int fps) override;
    // Ends the thread within about a second (it looks at its stop flag every 100 ms while it
    // waits for a client or for bytes) and waits for it; the thread alone closes its sockets.
    void Stop() override;

    // Whether the port is bound; waits at most timeoutMs for it.
    bool WaitListening(int timeoutMs);
    // How many times the port could not be bound.
    int BindFailures();
    OnvifDeviceConfig Description();

private:
    void Entry();
    bool WaitStop(int ms);   // true when asked to stop
    static size_t ReceivePolling(struct soap* s, char* buf, size_t len);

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
};

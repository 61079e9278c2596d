/*
 * Runs a worker thread that keeps a serial port open and passes the bytes it reads to Receive,
 * which buffers and parses them on that same thread. Start and Stop must be called from outside
 * it, since Stop joins it; stop_ is the signal between the two sides. A failed open or read leads
 * back to the opening step until stop_ is set.
 */
#include "DBThread.h"

#include <cstdio>
#include <ctime>

#include "platform/SerialPort.h"

namespace skyclock {

std::string LocalTimeText()
{
    const time_t now = time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    char text[32];
    std::strftime(text, sizeof text, "%d-%m-%Y %H:%M:%S", &tm);
    return text;
}

DBThread::DBThread(StatusSink sink, const SkyClockSettings& settings, Clock& clock)
    : sink_(std::move(sink)), settings_(settings), clock_(clock) {}

DBThread::~DBThread() { Stop(); }

void DBThread::Start()
{
    if (thread_.joinable()) return;
    // Cleared before the thread exists, or the new thread could still see the last Stop and end at
    // once.
    stop_ = false;
    thread_ = std::thread([this] { Entry(); });
}

void DBThread::Stop()
{
    stop_ = true;
    if (thread_.joinable()) thread_.join();
}

void DBThread::Post(const std::string& what)
{
    if (sink_) sink_(LocalTimeText() + ": " + what);
}

void DBThread::Entry()
{
    lastSync_ = 0;
    lastStatus_ = 0;
    fprintf(stderr, "GPS: Open comport%d BAUD:%d\n", settings_.port, settings_.baudRate);
    const std::string device = DevicePath(settings_);
    fill_ = 0;
    SerialPort port;
    const std::string portText = "PORT" + std::to_string(settings_.port);
    while (!stop_) {
        if (!port.Open(device, settings_.baudRate, 8, 0, 1)) {
            Post(portText + " cannot be opened");
            // 200 steps of 100 ms make the 20 s wait; the short steps let Stop cut it off early.
            for (int step = 0; step < 200 && !stop_; ++step) clock_.SleepMs(100);
            continue;
        }
        fprintf(stderr, "Porta com aperta\n");
        Post(portText + " opened");
        // Half a sentence left from before a lost connection must not be joined to the new bytes.
        fill_ = 0;
        char data[200];
        while (!stop_) {
            const int n = port.Read(data, static_cast<int>(sizeof data));
            if (n < 0) {
                // The receiver went away (unplugged): open it anew.
                fprintf(stderr, "GPS: %s read failed, port closed\n", device.c_str());
                port.Close();
                break;
            }
            if (n > 0) Receive(data, n);
            clock_.SleepMs(50);
        }
    }
    fprintf(stderr, "END GPS THREAD\n");
    port.Close();
}

} // namespace skyclock

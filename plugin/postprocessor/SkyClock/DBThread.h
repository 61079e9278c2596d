#pragma once
// The GPS reader: opens the receiver's line (a try every 20 s), reads NMEA text into its
// buffer and sets the system clock from the first usable RMC sentence, at most once per
// period. Status lines go to an optional sink (the settings dialog).
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>

#include "SkyClockSettings.h"
#include "platform/Tick.h"

namespace skyclock {

// Receives one status line; called on the reader thread.
using StatusSink = std::function<void(const std::string&)>;

class DBThread {
public:
    static constexpr int kBufferSize = 5000;

    DBThread(StatusSink sink, const SkyClockSettings& settings, Clock& clock = Clock::System());
    ~DBThread();
    DBThread(const DBThread&) = delete;
    DBThread& operator=(const DBThread&) = delete;

    void Start();
    // Asks the thread to end and waits for it (at most the current read, about 2.1 s).
    void Stop();

    // Takes one read's bytes into the buffer (a read that would fill it replaces what was
    // buffered) and parses the buffer.
    void Receive(const char* data, int n);
    // Looks for the first RMC sentence in the buffer and sets the clock from it when due.
    void ParseNmea();
    // The n-th comma-separated field (0 = the sentence name); only a field followed by a
    // comma counts, a missing one is empty.
    static std::string GetField(const std::string& text, int n);

    int FillCount() const { return fill_; }
    std::string Buffered() const { return std::string(buffer_, static_cast<size_t>(fill_)); }

private:
    void Entry();
    void Post(const std::string& what);
    void NotReceiving();
    void Consume(size_t bytes);

    StatusSink sink_;
    const SkyClockSettings settings_;
    Clock& clock_;
    char buffer_[kBufferSize + 1] = {};
    int fill_ = 0;
    std::uint32_t lastSync_ = 0;
    std::uint32_t lastStatus_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// "15-06-2024 14:35:19": the local time of status lines.
std::string LocalTimeText();

} // namespace skyclock

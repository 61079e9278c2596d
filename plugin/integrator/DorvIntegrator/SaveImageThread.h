#pragma once
// Writes transit and scene pictures on a thread of its own, so that the lanes never wait
// for encoding or the disk: one picture per 5 ms round, and at stop every picture still
// queued before it returns.
#include <atomic>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

#include "BufferedFrame.h"
#include "platform/Tick.h"

struct ImageJob {
    wxString plate;
    std::string fileName;
    BufferedFrame frame;
};

class SaveImageThread {
public:
    SaveImageThread(const wxString& siteName, Clock& clock = Clock::System());
    ~SaveImageThread();
    SaveImageThread(const SaveImageThread&) = delete;
    SaveImageThread& operator=(const SaveImageThread&) = delete;

    void Run();
    // Asks the thread to end and waits until every queued picture is written.
    void Stop();
    void AddJob(const wxString& plate, const std::string& fileName, const BufferedFrame& frame);
    void SetSiteName(const wxString& name);
    size_t Queued() const;

    // The banner line of a picture.
    wxString BannerText(const ImageJob& job) const;
    // Draws and writes one picture; a failed write is printed.
    void DrawAndSave(const ImageJob& job) const;

private:
    void Entry();
    bool SaveNext();

    Clock& clock;
    mutable std::mutex queueMutex;
    std::deque<ImageJob> queue;
    mutable std::mutex namesMutex;
    wxString siteName;
    std::atomic<bool> stopRequested{false};
    std::thread thread;
};

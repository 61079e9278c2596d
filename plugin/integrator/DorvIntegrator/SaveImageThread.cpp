/*
 * Queues pictures from the lanes and lets one worker thread draw the banner and write the files.
 * AddJob copies the job into the queue, Entry takes jobs out in order of arrival, and after Stop
 * is requested it drains the rest before the join returns. Queue and site name have separate
 * locks.
 */
#include "SaveImageThread.h"

#include <cstdio>

#include "BannerImage.h"

SaveImageThread::SaveImageThread(const wxString& site, Clock& c) : clock(c), siteName(site) {}

SaveImageThread::~SaveImageThread() { Stop(); }

void SaveImageThread::Run()
{
    if (thread.joinable()) return;
    // Cleared before the thread starts; left true from an earlier Stop, it would send Entry
    // straight to the final drain.
    stopRequested = false;
    thread = std::thread([this] { Entry(); });
}

void SaveImageThread::Stop()
{
    stopRequested = true;
    if (thread.joinable()) thread.join();
}

void SaveImageThread::AddJob(const wxString& plate, const std::string& fileName, const BufferedFrame& frame)
{
    std::lock_guard<std::mutex> lock(queueMutex);
    queue.push_back(ImageJob{plate, fileName, frame});
}

void SaveImageThread::SetSiteName(const wxString& name)
{
    std::lock_guard<std::mutex> lock(namesMutex);
    siteName = name;
}

size_t SaveImageThread::Queued() const
{
    std::lock_guard<std::mutex> lock(queueMutex);
    return queue.size();
}

void SaveImageThread::Entry()
{
    while (!stopRequested.load()) {
        SaveNext();
        clock.SleepMs(5);
    }
    while (SaveNext()) {
    }
}

bool SaveImageThread::SaveNext()
{
    ImageJob job;
    {
        // Held only while taking the job, so AddJob never waits for drawing or the disk.
        std::lock_guard<std::mutex> lock(queueMutex);
        if (queue.empty()) return false;
        job = queue.front();
        queue.pop_front();
    }
    DrawAndSave(job);
    return true;
}

wxString SaveImageThread::BannerText(const ImageJob& job) const
{
    wxString site;
    {
        std::lock_guard<std::mutex> lock(namesMutex);
        site = siteName;
    }
    // An invalid capture time leaves the field empty instead of being formatted.
    const wxString time =
        job.frame.captureTime.IsValid() ? job.frame.captureTime.Format("%d/%m/%Y %H:%M:%S", wxDateTime::Local) : "";
    return wxString::Format("Time: %s  - %s  -  Lane: %s - Plate: %s", time, site, job.frame.laneName, job.plate);
}

void SaveImageThread::DrawAndSave(const ImageJob& job) const
{
    if (job.frame.image.empty()) return;
    const cv::Mat picture = ComposeBannerImage(job.frame.image, std::string(BannerText(job).utf8_str()));
    if (!WriteRgbImage(job.fileName, picture)) fprintf(stderr, "Image not written: %s\n", job.fileName.c_str());
}

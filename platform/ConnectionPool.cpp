/*
 * Threads live in a list guarded by mutex_; each sets done as its last step, and a later TryRun or
 * Running joins it through Reap. Serve is TryRun with the socket's closing added on both outcomes.
 */
#include "ConnectionPool.h"

#include <unistd.h>

ConnectionPool::~ConnectionPool() { StopAll(); }

bool ConnectionPool::Serve(int fd, std::function<void(int fd)> serve, const std::function<void()>& refused)
{
    if (TryRun([fd, serve = std::move(serve)] {
            serve(fd);
            close(fd);
        }))
        return true;
    if (refused) refused();
    close(fd);
    return false;
}

bool ConnectionPool::TryRun(std::function<void()> work)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        Reap();
        if (!stop_ && entries_.size() < cap_) {
            entries_.emplace_back();
            Entry& e = entries_.back();
            // The lock is still held here, so Reap cannot see done before thread is assigned. List
            // nodes never move, which keeps &e valid, even through the splice in StopAll.
            e.thread = std::thread([work = std::move(work), &e] {
                work();
                e.done = true;
            });
            return true;
        }
    }
    ++refused_;
    return false;
}

void ConnectionPool::Reap()
{
    for (auto it = entries_.begin(); it != entries_.end();) {
        if (it->done) {
            it->thread.join();
            it = entries_.erase(it);
        } else {
            ++it;
        }
    }
}

size_t ConnectionPool::Running()
{
    std::lock_guard<std::mutex> lock(mutex_);
    Reap();
    return entries_.size();
}

void ConnectionPool::StopAll()
{
    stop_ = true;
    std::list<Entry> all;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        all.splice(all.end(), entries_);
    }
    // Joined without the lock, so that work still finishing may call Running without a deadlock.
    for (Entry& e : all) e.thread.join();
    stop_ = false;
}

/*
 * Passes pictures from the lanes to the encoder of a connected client, by stream name.
 * registryMutex_ guards the list and the running flag; each stream's own lock guards its size,
 * rate and client. A push looks up the entry, lets go of the registry lock, then counts and
 * encodes under the stream's lock. A sink is therefore called with that lock held and must not
 * call back into the registry for its own stream.
 */
#include "LiveStreamRegistry.h"

#include <algorithm>
#include <cstdlib>

#include "platform/Tick.h"

namespace {
// Pushes are counted over this many milliseconds.
constexpr std::uint32_t kRatePeriodMs = 2000;
}

// The clock is kept by reference and must outlive the registry.
LiveStreamRegistry::LiveStreamRegistry(Clock* clock) : clock_(clock ? *clock : Clock::System()) {}

void LiveStreamRegistry::SetServerRunning(bool running)
{
    std::lock_guard<std::mutex> l(registryMutex_);
    running_ = running;
    // Stopping forgets every stream; after a restart they must be added again. A push under way
    // keeps its entry alive through its shared pointer.
    if (!running) streams_.clear();
}

bool LiveStreamRegistry::ServerRunning()
{
    std::lock_guard<std::mutex> l(registryMutex_);
    return running_;
}

void LiveStreamRegistry::AddLiveStream(const wxString& name, int bitrate)
{
    std::lock_guard<std::mutex> l(registryMutex_);
    if (!running_) return;
    streams_.erase(std::remove_if(streams_.begin(), streams_.end(),
                                  [&](const std::shared_ptr<Stream>& s) { return s->name == name; }),
                   streams_.end());
    // The new entry starts with no client, no counted rate and the default size, whatever the
    // replaced one had.
    auto s = std::make_shared<Stream>();
    s->name = name;
    s->bitrate = bitrate;
    streams_.push_back(std::move(s));
}

void LiveStreamRegistry::RemoveLiveStream(const wxString& name)
{
    std::lock_guard<std::mutex> l(registryMutex_);
    if (!running_) return;
    streams_.erase(std::remove_if(streams_.begin(), streams_.end(),
                                  [&](const std::shared_ptr<Stream>& s) { return s->name == name; }),
                   streams_.end());
}

// Returns a shared pointer, so the entry stays usable after the lock is released even if the
// stream is removed meanwhile.
std::shared_ptr<LiveStreamRegistry::Stream> LiveStreamRegistry::Find(const wxString& name)
{
    std::lock_guard<std::mutex> l(registryMutex_);
    for (auto& s : streams_)
        if (s->name == name) return s;
    return nullptr;
}

int LiveStreamRegistry::HasLiveStream(const wxString& name) { return Find(name) ? 1 : 0; }

void LiveStreamRegistry::SetLiveStreamSize(const wxString& name, int width, int height)
{
    std::lock_guard<std::mutex> l(registryMutex_);
    for (auto& s : streams_) {
        if (s->name != name) continue;
        // The one place that holds both locks, registry first. Code holding a stream's lock must
        // never take registryMutex_, or the two could deadlock.
        std::lock_guard<std::mutex> sl(s->lock);
        s->width = width;
        s->height = height;
    }
}

void LiveStreamRegistry::PushLiveFrame(const wxString& name, const unsigned char* pixels, int width,
                                       int height)
{
    std::shared_ptr<Stream> s = Find(name);
    if (!s) return;
    std::lock_guard<std::mutex> sl(s->lock);
    CountPush(*s);
    if (s->client) s->client->Encode(pixels, width, height);
}

// Every push counts, played or not, so that a client's encoder starts at the rate the stream
// already has. Counts jitter by a push or two a period: a rate within a tenth is kept.
void LiveStreamRegistry::CountPush(Stream& s)
{
    const std::uint32_t now = clock_.Tick();
    if (s.pushes++ == 0) s.rateTick = now;
    const std::uint32_t elapsed = TickElapsed(s.rateTick, now);
    // Half the elapsed time is added below to round to the nearest: 51 pushes over 2000 ms give
    // (50 * 1000 + 1000) / 2000 = 25.
    if (elapsed < kRatePeriodMs) return;
    // The pushes between the first and this one, over the time between them.
    const int rate = static_cast<int>(((s.pushes - 1) * 1000L + elapsed / 2) / elapsed);
    // This push ends one period and is also the first of the next, hence 1 and not 0.
    s.pushes = 1;
    s.rateTick = now;
    // At 25 a count of 27 is kept (20 <= 25) and 28 is taken (30 > 25). From 0 any rate of 1 or
    // more is taken.
    if (rate < 1 || std::abs(rate - s.fps) * 10 <= s.fps) return;
    s.fps = rate;
    if (s.client) s.client->SetPictureRate(rate);
}

bool LiveStreamRegistry::AttachClient(const wxString& name, std::shared_ptr<LiveFrameSink> sink)
{
    std::shared_ptr<Stream> s = Find(name);
    if (!s) return false;
    std::lock_guard<std::mutex> sl(s->lock);
    s->client = std::move(sink);
    // CountPush announces only changes, so a new client is told the known rate here.
    if (s->client && s->fps > 0) s->client->SetPictureRate(s->fps);
    return true;
}

void LiveStreamRegistry::DetachClient(const wxString& name, const LiveFrameSink* sink)
{
    std::shared_ptr<Stream> s = Find(name);
    if (!s) return;
    std::lock_guard<std::mutex> sl(s->lock);
    if (s->client.get() == sink) s->client.reset();
}

bool LiveStreamRegistry::StreamSettings(const wxString& name, int& width, int& height, int& bitrate, int* fps)
{
    std::shared_ptr<Stream> s = Find(name);
    if (!s) return false;
    std::lock_guard<std::mutex> sl(s->lock);
    width = s->width;
    height = s->height;
    bitrate = s->bitrate;
    if (fps) *fps = s->fps;
    return true;
}

#include "Live555Thread.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "StreamPath.h"
#include "Utf8Text.h"

namespace {
// appsrc takes one access unit per buffer; 300000 bytes waiting at most, the newest dropped.
const char* const kLaunch =
    "( appsrc name=src is-live=true format=time do-timestamp=false block=false max-bytes=300000 "
    "leaky-type=upstream caps=video/x-h264,stream-format=byte-stream,alignment=au "
    "! h264parse ! rtph264pay name=pay0 pt=96 config-interval=-1 )";
const char* const kStreamKey = "dorv-stream";
// Until the first picture comes, a grey one this often lets a description be answered.
constexpr guint kGreyPeriodMs = 200;

void DeleteName(gpointer p) { delete static_cast<wxString*>(p); }

gboolean FeedGrey(gpointer data)
{
    auto* weak = static_cast<std::weak_ptr<MyDeviceSource>*>(data);
    std::shared_ptr<MyDeviceSource> source = weak->lock();
    return source && source->FeedGrey() ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
}

void DeleteWeak(gpointer p) { delete static_cast<std::weak_ptr<MyDeviceSource>*>(p); }

gboolean QuitLoop(gpointer loop)
{
    g_main_loop_quit(static_cast<GMainLoop*>(loop));
    return G_SOURCE_REMOVE;
}

// The medias a stream's end concerns; null: every media.
struct MediaSet {
    const std::vector<GstRTSPMedia*>* medias;
};

GstRTSPFilterResult CloseClient(GstRTSPServer*, GstRTSPClient*, gpointer) { return GST_RTSP_FILTER_REMOVE; }

GstRTSPFilterResult DropMedia(GstRTSPSession*, GstRTSPSessionMedia* sm, gpointer data)
{
    const auto* set = static_cast<const MediaSet*>(data);
    GstRTSPMedia* m = gst_rtsp_session_media_get_media(sm);
    if (set->medias && std::find(set->medias->begin(), set->medias->end(), m) == set->medias->end())
        return GST_RTSP_FILTER_KEEP;
    // As GStreamer's own teardown does: the transports leave the stream while the media is still
    // prepared. A session media released without this frees transports the stream still sends
    // to once its media has been unprepared meanwhile.
    gst_rtsp_session_media_set_state(sm, GST_STATE_NULL);
    return GST_RTSP_FILTER_REMOVE;
}

GstRTSPFilterResult KeepMedia(GstRTSPSession*, GstRTSPSessionMedia*, gpointer count)
{
    ++*static_cast<int*>(count);
    return GST_RTSP_FILTER_KEEP;
}

// A session loses the medias concerned; one left with none goes (a UDP session may have
// outlived its connection and would otherwise wait for its time-out).
GstRTSPFilterResult DropSessionMedias(GstRTSPSessionPool*, GstRTSPSession* session, gpointer data)
{
    g_list_free(gst_rtsp_session_filter(session, DropMedia, data));
    int left = 0;
    g_list_free(gst_rtsp_session_filter(session, KeepMedia, &left));
    return left == 0 ? GST_RTSP_FILTER_REMOVE : GST_RTSP_FILTER_KEEP;
}

// A request path of the stream mounted at path (its own or one of its streams').
bool OnPath(const std::string& request, const std::string& path)
{
    return request.compare(0, path.size(), path) == 0 && (request.size() == path.size() || request[path.size()] == '/');
}

// How long the stop waits for GStreamer to let go of its clients and medias: only a peer it
// never releases takes that long, and the program's close must not hang on it.
constexpr auto kReleaseLimit = std::chrono::seconds(20);

}

Live555Thread::Live555Thread(LiveStreamRegistry& registry, LiveSourceCounters& counters,
                             const RtspSettings& settings)
    : registry_(registry), counters_(counters), settings_(settings)
{
    gst_init(nullptr, nullptr);
    context_ = g_main_context_new();
    loop_ = g_main_loop_new(context_, FALSE);
    mounts_ = gst_rtsp_mount_points_new();
}

Live555Thread::~Live555Thread()
{
    EndLoop();
    Wait();
    UnmountAll();
    std::vector<Media> left;
    {
        std::lock_guard<std::mutex> l(mutex_);
        left.swap(medias_);
    }
    for (Media& m : left) {
        g_signal_handlers_disconnect_by_data(m.media, this);
        m.source->Close();
        g_source_destroy(m.grey);
        g_source_unref(m.grey);
        g_object_unref(m.media);
    }
    g_object_unref(mounts_);
    g_main_loop_unref(loop_);
    g_main_context_unref(context_);
}

void Live555Thread::Run()
{
    if (!thread_.joinable()) thread_ = std::thread([this] { Entry(); });
}

bool Live555Thread::Ready()
{
    std::lock_guard<std::mutex> l(mutex_);
    return ready_;
}

int Live555Thread::Port()
{
    std::lock_guard<std::mutex> l(mutex_);
    return port_;
}

bool Live555Thread::WaitForRetry()
{
    std::unique_lock<std::mutex> l(mutex_);
    wake_.wait_for(l, std::chrono::milliseconds(settings_.retryMs), [this] { return stop_; });
    return !stop_;
}

void Live555Thread::Entry()
{
    g_main_context_push_thread_default(context_);
    GstRTSPServer* server = nullptr;
    guint serverSource = 0;
    const std::string service = std::to_string(settings_.port);
    for (;;) {
        {
            std::lock_guard<std::mutex> l(mutex_);
            if (stop_) break;
        }
        server = gst_rtsp_server_new();
        gst_rtsp_server_set_address(server, settings_.address.c_str());
        gst_rtsp_server_set_service(server, service.c_str());
        gst_rtsp_server_set_mount_points(server, mounts_);
        GstRTSPThreadPool* pool = gst_rtsp_server_get_thread_pool(server);
        gst_rtsp_thread_pool_set_max_threads(pool, settings_.clientThreads);
        g_object_unref(pool);
        g_signal_connect(server, "client-connected", G_CALLBACK(&Live555Thread::OnClientConnected), this);
        serverSource = gst_rtsp_server_attach(server, context_);
        if (serverSource != 0) break;
        std::fprintf(stderr, "Cannot open the RTSP server on port %d\n", settings_.port);
        g_object_unref(server);
        server = nullptr;
        if (!WaitForRetry()) break;
    }
    if (server) {
        // Sessions whose client went away are reclaimed on this thread.
        GstRTSPSessionPool* sessions = gst_rtsp_server_get_session_pool(server);
        GSource* watch = gst_rtsp_session_pool_create_watch(sessions);
        g_source_attach(watch, context_);
        g_object_unref(sessions);
        {
            // Streams are taken before the port is told: a caller that sees the port may add its
            // stream at once.
            std::lock_guard<std::mutex> l(mutex_);
            registry_.SetServerRunning(true);
            server_ = server;
            port_ = gst_rtsp_server_get_bound_port(server);
            ready_ = true;
        }
        g_main_loop_run(loop_);
        std::printf("L555 LOOP END\n");
        {
            std::lock_guard<std::mutex> l(mutex_);
            ready_ = false;
        }
        // No new connections, no more session reaping here: everything left is closed below.
        g_source_destroy(watch);
        g_source_unref(watch);
        if (GSource* s = g_main_context_find_source_by_id(context_, serverSource)) g_source_destroy(s);
        CloseEverything(server);
        {
            std::lock_guard<std::mutex> l(mutex_);
            server_ = nullptr;
        }
        g_object_unref(server);
    }
    g_main_context_pop_thread_default(context_);
    std::printf("L555 END\n");
    std::fflush(stdout);
}

void Live555Thread::CloseEverything(GstRTSPServer* server)
{
    // Every connection closes, and with it the transports of its sessions; a media a client
    // only described is unprepared when that client goes.
    g_list_free(gst_rtsp_server_client_filter(server, CloseClient, nullptr));
    // Sessions that outlive their connection (UDP) go too, releasing their medias.
    GstRTSPSessionPool* sessions = gst_rtsp_server_get_session_pool(server);
    MediaSet all{nullptr};
    g_list_free(gst_rtsp_session_pool_filter(sessions, DropSessionMedias, &all));
    g_object_unref(sessions);
    UnmountAll();
    // Nothing more is encoded, whenever GStreamer lets go of each media.
    std::vector<std::shared_ptr<MyDeviceSource>> sources;
    {
        std::lock_guard<std::mutex> l(mutex_);
        for (const Media& m : medias_) sources.push_back(m.source);
    }
    for (const auto& s : sources) s->Close();
    if (!WaitUntilReleased()) std::fprintf(stderr, "RTSP server stopped while GStreamer still held a client or media\n");
}

bool Live555Thread::WaitUntilReleased()
{
    std::vector<GObject*> left;
    {
        std::unique_lock<std::mutex> l(mutex_);
        if (released_.wait_for(l, kReleaseLimit, [this] { return alive_.empty(); })) return true;
        left.assign(alive_.begin(), alive_.end());
        alive_.clear();
        clientPaths_.clear();
    }
    // Whatever is still held must not call into this server once it is gone.
    for (GObject* o : left) {
        g_signal_handlers_disconnect_by_data(o, this);
        g_object_weak_unref(o, &Live555Thread::OnReleased, this);
    }
    return false;
}

void Live555Thread::Track(GObject* object)
{
    {
        std::lock_guard<std::mutex> l(mutex_);
        if (!alive_.insert(object).second) return;
    }
    // The object is referenced by the signal emission that brought it here.
    g_object_weak_ref(object, &Live555Thread::OnReleased, this);
}

void Live555Thread::OnReleased(gpointer data, GObject* gone)
{
    auto* self = static_cast<Live555Thread*>(data);
    std::lock_guard<std::mutex> l(self->mutex_);
    self->alive_.erase(gone);
    self->clientPaths_.erase(gone);
    self->released_.notify_all();
}

void Live555Thread::EndLoop()
{
    {
        std::lock_guard<std::mutex> l(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    // Runs as soon as the loop runs, also when it has not started yet.
    GSource* quit = g_idle_source_new();
    g_source_set_callback(quit, QuitLoop, loop_, nullptr);
    g_source_attach(quit, context_);
    g_source_unref(quit);
}

void Live555Thread::Wait()
{
    if (thread_.joinable()) thread_.join();
}

void Live555Thread::Mount(const wxString& name)
{
    {
        std::lock_guard<std::mutex> l(mutex_);
        if (stop_) return;
    }
    Unmount(name);
    const std::string path = StreamPath(name);
    GstRTSPMediaFactory* factory = gst_rtsp_media_factory_new();
    gst_rtsp_media_factory_set_launch(factory, kLaunch);
    // One media, and so one encoder, for every client of the stream.
    gst_rtsp_media_factory_set_shared(factory, TRUE);
    g_object_set_data_full(G_OBJECT(factory), kStreamKey, new wxString(name), DeleteName);
    g_signal_connect(factory, "media-configure", G_CALLBACK(&Live555Thread::OnMediaConfigure), this);
    {
        std::lock_guard<std::mutex> l(mutex_);
        mounted_[name] = path;
    }
    gst_rtsp_mount_points_add_factory(mounts_, path.c_str(), factory);
}

void Live555Thread::Unmount(const wxString& name)
{
    std::string path;
    std::vector<GstRTSPMedia*> medias;
    std::vector<std::shared_ptr<MyDeviceSource>> sources;
    {
        std::lock_guard<std::mutex> l(mutex_);
        auto it = mounted_.find(name);
        if (it == mounted_.end()) return;
        path = it->second;
        gst_rtsp_mount_points_remove_factory(mounts_, path.c_str());
        mounted_.erase(it);
        for (const Media& m : medias_) {
            if (m.name != name) continue;
            medias.push_back(GST_RTSP_MEDIA(g_object_ref(m.media)));
            sources.push_back(m.source);
        }
    }
    // The stream is gone: nothing more of it is encoded, whenever GStreamer lets go of its medias.
    for (const auto& s : sources) s->Close();
    EndStream(path, medias);
    for (GstRTSPMedia* m : medias) g_object_unref(m);
}

void Live555Thread::UnmountAll()
{
    std::vector<wxString> names;
    {
        std::lock_guard<std::mutex> l(mutex_);
        for (const auto& m : mounted_) names.push_back(m.first);
    }
    for (const wxString& n : names) Unmount(n);
}

void Live555Thread::EndStream(const std::string& path, const std::vector<GstRTSPMedia*>& medias)
{
    GstRTSPServer* server = nullptr;
    std::vector<GstRTSPClient*> clients;
    {
        std::lock_guard<std::mutex> l(mutex_);
        if (!server_) return;
        server = GST_RTSP_SERVER(g_object_ref(server_));
        // A client is tracked until GStreamer lets go of it, so these are still alive.
        for (const auto& c : clientPaths_)
            if (OnPath(c.second, path))
                clients.push_back(GST_RTSP_CLIENT(g_object_ref(const_cast<gpointer>(c.first))));
    }
    // Every session playing the stream loses it. The medias are never unprepared here: each
    // holder (session or client) unprepares its own hold when it goes, and the last one ends
    // the media once no transport of it is left.
    if (!medias.empty()) {
        GstRTSPSessionPool* sessions = gst_rtsp_server_get_session_pool(server);
        MediaSet set{&medias};
        g_list_free(gst_rtsp_session_pool_filter(sessions, DropSessionMedias, &set));
        g_object_unref(sessions);
    }
    // The clients of the path are closed, those that only described it too.
    for (GstRTSPClient* c : clients) {
        gst_rtsp_client_close(c);
        g_object_unref(c);
    }
    g_object_unref(server);
}

void Live555Thread::OnMediaConfigure(GstRTSPMediaFactory* factory, GstRTSPMedia* media, gpointer data)
{
    auto* self = static_cast<Live555Thread*>(data);
    const auto* name = static_cast<const wxString*>(g_object_get_data(G_OBJECT(factory), kStreamKey));
    if (!name) return;
    int width = 0, height = 0, bitrate = 0, fps = 0;
    if (!self->registry_.StreamSettings(*name, width, height, bitrate, &fps)) return;
    GstElement* bin = gst_rtsp_media_get_element(media);
    GstElement* appsrc = gst_bin_get_by_name_recurse_up(GST_BIN(bin), "src");
    gst_object_unref(bin);
    if (!appsrc) return;
    auto source = std::make_shared<MyDeviceSource>(ToUtf8(*name), appsrc,
                                                   gst_rtsp_media_get_stream(media, 0), width, height, bitrate, fps,
                                                   &self->counters_, self->settings_.stampClock);
    gst_object_unref(appsrc);

    GSource* grey = g_timeout_source_new(kGreyPeriodMs);
    g_source_set_callback(grey, FeedGrey, new std::weak_ptr<MyDeviceSource>(source), DeleteWeak);
    {
        std::lock_guard<std::mutex> l(self->mutex_);
        self->medias_.push_back(Media{GST_RTSP_MEDIA(g_object_ref(media)), *name, source, grey});
    }
    self->Track(G_OBJECT(media));
    g_signal_connect(media, "prepared", G_CALLBACK(&Live555Thread::OnPrepared), self);
    g_signal_connect(media, "unprepared", G_CALLBACK(&Live555Thread::OnUnprepared), self);
    g_source_attach(grey, self->context_);
    self->registry_.AttachClient(*name, source);
}

void Live555Thread::OnPrepared(GstRTSPMedia* media, gpointer data)
{
    auto* self = static_cast<Live555Thread*>(data);
    std::shared_ptr<MyDeviceSource> source;
    {
        std::lock_guard<std::mutex> l(self->mutex_);
        for (const Media& m : self->medias_)
            if (m.media == media) source = m.source;
    }
    if (source) source->SetPrepared();
}

void Live555Thread::OnUnprepared(GstRTSPMedia* media, gpointer data)
{
    auto* self = static_cast<Live555Thread*>(data);
    Media gone{nullptr, wxString(), nullptr, nullptr};
    {
        std::lock_guard<std::mutex> l(self->mutex_);
        auto it = std::find_if(self->medias_.begin(), self->medias_.end(),
                               [&](const Media& m) { return m.media == media; });
        if (it == self->medias_.end()) return;
        gone = *it;
        self->medias_.erase(it);
    }
    // A media is prepared once: nothing more of it concerns us.
    g_signal_handlers_disconnect_by_data(media, self);
    gone.source->Close();
    g_source_destroy(gone.grey);
    g_source_unref(gone.grey);
    self->registry_.DetachClient(gone.name, gone.source.get());
    g_object_unref(gone.media);
}

void Live555Thread::OnClientConnected(GstRTSPServer*, GstRTSPClient* client, gpointer self)
{
    static_cast<Live555Thread*>(self)->Track(G_OBJECT(client));
    g_signal_connect(client, "new-session", G_CALLBACK(&Live555Thread::OnNewSession), self);
    // Noted before the media is looked up, so a stream ended meanwhile finds the client.
    g_signal_connect(client, "pre-describe-request", G_CALLBACK(&Live555Thread::OnMediaRequest), self);
    g_signal_connect(client, "pre-setup-request", G_CALLBACK(&Live555Thread::OnMediaRequest), self);
}

GstRTSPStatusCode Live555Thread::OnMediaRequest(GstRTSPClient* client, GstRTSPContext* ctx, gpointer data)
{
    auto* self = static_cast<Live555Thread*>(data);
    if (ctx && ctx->uri && ctx->uri->abspath) {
        std::lock_guard<std::mutex> l(self->mutex_);
        self->clientPaths_[client] = ctx->uri->abspath;
    }
    return GST_RTSP_STS_OK;
}

void Live555Thread::OnNewSession(GstRTSPClient*, GstRTSPSession* session, gpointer data)
{
    gst_rtsp_session_set_timeout(session, static_cast<Live555Thread*>(data)->settings_.sessionTimeoutS);
}

RtspSettings RtspSettingsFromEnvironment()
{
    RtspSettings s;
    if (const char* port = std::getenv("DORV_RTSP_PORT"); port && *port) {
        char* end = nullptr;
        const long p = std::strtol(port, &end, 10);
        if (*end == 0 && p >= 0 && p <= 65535) s.port = static_cast<int>(p);
    }
    if (const char* address = std::getenv("DORV_RTSP_ADDRESS"); address && *address) s.address = address;
    return s;
}

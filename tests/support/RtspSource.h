/*
 * Runs a GStreamer RTSP server on a main loop of its own thread, so a test can connect to url()
 * while it goes on working. The constructor builds the pipeline and starts the thread. When a
 * client's request makes the server prepare the media, OnMedia stores the pipeline's caps filter
 * in filter_. configured() reports that moment, and SetSize works through the same pointer, so a
 * test has to wait for the first before calling the second.
 */
#pragma once
// An RTSP camera for tests, served here by GStreamer's RTSP server.
#include <atomic>
#include <string>
#include <thread>

#include <gst/gst.h>
#include <gst/rtsp-server/rtsp-server.h>

// GStreamer and GLib keep some one-time allocations for the life of the process, and so
// does the camera manager with its prototypes.
extern "C" __attribute__((used, visibility("default"))) inline const char* __lsan_default_suppressions()
{
    // One pattern to a line: LeakSanitizer drops leaks whose call stack matches any of them by
    // module or function name.
    return "leak:libglib-2.0.so\nleak:libgstreamer-1.0.so\nleak:libgobject-2.0.so\n"
           "leak:PluginManager<CameraPlugin>::LoadAndCreate\n";
}

namespace camtest {

// An RTSP server on a free port of 127.0.0.1 with one mount "/cam" whose picture size the
// test can change while it streams.
class RtspSource {
public:
    // With a user, the stream is served only to a client that answers Basic authentication.
    explicit RtspSource(const std::string& user = "", const std::string& password = "")
    {
        gst_init(nullptr, nullptr);
        ctx_ = g_main_context_new();
        // A private context keeps server events on thread_ and out of a loop the test may run on
        // the default context.
        loop_ = g_main_loop_new(ctx_, FALSE);
        server_ = gst_rtsp_server_new();
        gst_rtsp_server_set_address(server_, "127.0.0.1");
        // Service "0" lets the system choose a free port, which is known only after the attach
        // below.
        gst_rtsp_server_set_service(server_, "0");
        GstRTSPMountPoints* mounts = gst_rtsp_server_get_mount_points(server_);
        GstRTSPMediaFactory* factory = gst_rtsp_media_factory_new();
        gst_rtsp_media_factory_set_launch(
            factory,
            "( videotestsrc is-live=true ! capsfilter name=cf caps=video/x-raw,width=160,height=120,framerate=15/1 "
            "! videoconvert ! x264enc tune=zerolatency speed-preset=ultrafast key-int-max=5 "
            "! rtph264pay name=pay0 pt=96 config-interval=1 )");
        // Clients share one media, so a size change reaches all that are watching.
        gst_rtsp_media_factory_set_shared(factory, TRUE);
        g_signal_connect(factory, "media-configure", G_CALLBACK(&RtspSource::OnMedia), this);
        if (!user.empty()) {
            GstRTSPAuth* auth = gst_rtsp_auth_new();
            gchar* basic = gst_rtsp_auth_make_basic(user.c_str(), password.c_str());
            // The token ties this login to the role "viewer"; the permissions below must name the
            // same role, or the login would succeed without access to the mount.
            GstRTSPToken* token =
                gst_rtsp_token_new(GST_RTSP_TOKEN_MEDIA_FACTORY_ROLE, G_TYPE_STRING, "viewer", nullptr);
            gst_rtsp_auth_add_basic(auth, basic, token);
            g_free(basic);
            gst_rtsp_token_unref(token);
            gst_rtsp_server_set_auth(server_, auth);
            g_object_unref(auth);
            GstRTSPPermissions* perms = gst_rtsp_permissions_new();
            gst_rtsp_permissions_add_role(perms, "viewer", GST_RTSP_PERM_MEDIA_FACTORY_ACCESS, G_TYPE_BOOLEAN, TRUE,
                                          GST_RTSP_PERM_MEDIA_FACTORY_CONSTRUCT, G_TYPE_BOOLEAN, TRUE, nullptr);
            gst_rtsp_media_factory_set_permissions(factory, perms);
            gst_rtsp_permissions_unref(perms);
        }
        // The mount points take over the factory reference, so only mounts is released here.
        gst_rtsp_mount_points_add_factory(mounts, "/cam", factory);
        g_object_unref(mounts);
        sourceId_ = gst_rtsp_server_attach(server_, ctx_);
        port = gst_rtsp_server_get_bound_port(server_);
        thread_ = std::thread([this] { g_main_loop_run(loop_); });
    }
    ~RtspSource()
    {
        // The loop must have ended and the thread been joined before the source, filter and server
        // it uses are released.
        g_main_loop_quit(loop_);
        thread_.join();
        if (GSource* s = g_main_context_find_source_by_id(ctx_, sourceId_)) g_source_destroy(s);
        if (filter_) gst_object_unref(filter_);
        g_object_unref(server_);
        g_main_loop_unref(loop_);
        g_main_context_unref(ctx_);
    }

    // Call only once configured() is true. The new caps make the running source renegotiate; the
    // frame rate repeats the launch line's 15/1, so only the size changes.
    void SetSize(int w, int h)
    {
        GstCaps* caps = gst_caps_new_simple("video/x-raw", "width", G_TYPE_INT, w, "height", G_TYPE_INT, h,
                                            "framerate", GST_TYPE_FRACTION, 15, 1, nullptr);
        g_object_set(filter_.load(), "caps", caps, nullptr);
        gst_caps_unref(caps);
    }
    bool configured() const { return filter_.load() != nullptr; }

    std::string url() const { return "rtsp://127.0.0.1:" + std::to_string(port) + "/cam"; }
    int port = 0;

private:
    static void OnMedia(GstRTSPMediaFactory*, GstRTSPMedia* media, gpointer self)
    {
        // Both getters return a reference: the element's is dropped here, the filter's is kept
        // until the destructor.
        GstElement* element = gst_rtsp_media_get_element(media);
        static_cast<RtspSource*>(self)->filter_ = gst_bin_get_by_name(GST_BIN(element), "cf");
        gst_object_unref(element);
    }

    GMainContext* ctx_ = nullptr;
    GMainLoop* loop_ = nullptr;
    GstRTSPServer* server_ = nullptr;
    guint sourceId_ = 0;
    // Written by the server side and read by the test's thread, hence atomic.
    std::atomic<GstElement*> filter_{nullptr};
    std::thread thread_;
};

}  // namespace camtest

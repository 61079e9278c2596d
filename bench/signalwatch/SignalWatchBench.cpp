// How long SignalWatch holds a lane thread, and with it the host's output lock: a frame
// (copied into the ring and handed to the saving thread), a read that decides nothing, and
// the read that reports a crossing (frame chosen, banner drawn, JPEG encoded and written,
// transit queued).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "BannerImage.h"
#include "MyIntegrator.h"
#include "ViolationImage.h"
#include "platform/Heap.h"

using Clk = std::chrono::steady_clock;

namespace {

double Ms(Clk::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

struct Stats {
    std::vector<double> ms;
    void Add(Clk::duration d) { ms.push_back(Ms(d)); }
    double At(double q)
    {
        if (ms.empty()) return 0;
        std::sort(ms.begin(), ms.end());
        return ms[std::min(ms.size() - 1, static_cast<size_t>(q * ms.size()))];
    }
};

wxString WithKey(wxString text, const char* key, const wxString& value)
{
    const wxString open = wxString("<") + key + ">", close = wxString("<\\") + key + ">";
    const int a = text.Find(open), b = text.Find(close);
    return text.Mid(0, static_cast<size_t>(a) + open.length()) + value + text.Mid(static_cast<size_t>(b));
}

void Run(int w, int h, int vehicles)
{
    char tmpl[] = "/tmp/dorv_bench_XXXXXX";
    const std::string dir = mkdtemp(tmpl);
    ManualClock ticks(1000);
    signalwatch::MyIntegrator sw(ticks, dir);
    sw.SetSettings("<RESET><\\RESET>");
    wxString s = sw.GetSettings(0);
    const std::pair<const char*, wxString> keys[] = {
        {"IMGFOLDER", wxString::FromUTF8(dir + "/img")}, {"RECLEN", "3"}, {"CONSERR", "500"}, {"NUMMINREC", "1"},
        {"STOPDEFINED", "1"}, {"X0STOP", "0"}, {"Y0STOP", wxString::Format("%d", h / 2)},
        {"X1STOP", wxString::Format("%d", w)}, {"Y1STOP", wxString::Format("%d", h / 2)}, {"STOPDIR", "0"}};
    for (const auto& k : keys) s = WithKey(s, k.first, k.second);
    sw.SetSettings(s + "<INTNAME>Bench<\\INTNAME>");
    sw.Start(PluginStartArgs());

    // A street-like picture: smooth shading with some grain, as a camera's JPEG encoder sees it.
    std::vector<unsigned char> pixels(static_cast<size_t>(w) * h * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c)
                pixels[(static_cast<size_t>(y) * w + x) * 3 + c] =
                    static_cast<unsigned char>(60 + (x * 97 / w) + (y * 61 / h) + ((x * 13 + y * 7 + c) % 9));
    FrameArgs f;
    f.data = pixels.data();
    f.width = w;
    f.height = h;
    f.laneName = "Nord";
    f.place = "Incrocio";
    Stats frames, quiet, reporting;
    int reports = 0;
    // The console lines of the reads go to /dev/null while measuring.
    std::fflush(stdout);
    const int saved = dup(1);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    for (int v = 0; v < vehicles; ++v) {
        ticks.Advance(1000);   // the previous vehicle's tracks expire
        const wxString plate = wxString::Format("BN%05d", v);
        for (int k = 0; k < 5; ++k) {
            ticks.Advance(100);
            f.time = wxDateTime::UNow();
            auto t0 = Clk::now();
            sw.ProcessFrame(f);
            frames.Add(Clk::now() - t0);
            ResultArgs r;
            r.plate = plate;
            r.x = w / 2 - 60;
            r.y = h / 2 + 80 - k * 40 - 10;
            r.width = 120;
            r.height = 20;
            r.confidence = 85;
            t0 = Clk::now();
            const wxString summary = sw.ProcessResult(r);
            (summary.empty() ? quiet : reporting).Add(Clk::now() - t0);
            if (!summary.empty()) ++reports;
        }
    }
    std::fflush(stdout);
    dup2(saved, 1);
    close(saved);
    close(null);
    sw.Stop("", 0);
    // The reporting read's two parts, apart: the banner drawn on a copy, the JPEG written.
    Stats banner, jpeg;
    signalwatch::FrameEntry e;
    e.image = cv::Mat(h, w, CV_8UC3, pixels.data()).clone();
    e.captureTime = wxDateTime::UNow();
    for (int i = 0; i < 20; ++i) {
        auto t0 = Clk::now();
        const cv::Mat drawn = signalwatch::DrawViolationImage("BN00001", e, {"Town", "Address"}, e.captureTime,
                                                              e.captureTime);
        banner.Add(Clk::now() - t0);
        t0 = Clk::now();
        WriteRgbImage(dir + "/b.jpg", drawn);
        jpeg.Add(Clk::now() - t0);
    }
    std::printf("%dx%d: banner %.1f ms, JPEG written %.1f ms (medians)\n", w, h, banner.At(0.5), jpeg.At(0.5));
    std::printf("%dx%d: %d crossings of %d; median (p95) ms: frame %.2f (%.2f), read %.3f (%.3f), reporting read %.1f "
                "(%.1f)\n",
                w, h, reports, vehicles, frames.At(0.5), frames.At(0.95), quiet.At(0.5), quiet.At(0.95),
                reporting.At(0.5), reporting.At(0.95));
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

}  // namespace

int main()
{
    KeepFrameBuffersInHeap();   // as the designer does
    Run(704, 576, 40);
    Run(1920, 1080, 40);
    return 0;
}

// What a lane thread (or VegaFeed's listener) pays per report of the pushed-read integrators:
// the newest kept frame drawn with its banner, encoded as JPEG and written, plus the report
// line (SnapReport) or the transit handed to the store (VegaFeed, EdgeFeed).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "../../plugin/integrator/EdgeFeed/MyIntegrator.h"
#include "../../plugin/integrator/SnapReport/MyIntegrator.h"
#include "../../plugin/integrator/VegaFeed/MyIntegrator.h"
#include "PeerProcess.h"
#include "PushTestSupport.h"
#include "platform/Heap.h"

namespace fs = std::filesystem;
using Clk = std::chrono::steady_clock;

namespace {

double Ms(Clk::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// mkdtemp writes the chosen name over the X characters, so the template must be a writable array.
// The returned pointer refers to that local array, and the conversion to std::string copies it
// before the array goes away.
std::string TempDir()
{
    char tmpl[] = "/tmp/dorv_bench_XXXXXX";
    return mkdtemp(tmpl);
}

// Taken by value, so the sort leaves the caller's samples in order. An even count gives the upper
// of the two middle values: with 30 samples that is v[15], the sixteenth smallest. A single slow
// disk write hardly moves it, unlike a mean.
double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// The frame only points at px, so the pixels must stay alive and unresized while the integrator is
// reading them. px must hold w * h * 3 bytes.
FrameArgs Frame(std::vector<unsigned char>& px, int w, int h, const char* place)
{
    FrameArgs f;
    f.data = px.data();
    f.width = w;
    f.height = h;
    f.time = wxDateTime::UNow();
    f.laneName = "Lane 1";
    f.place = place;
    return f;
}

// Builds the settings text the integrators parse. Values are told apart by position alone, so each
// caller must list them in its integrator's own order. The closing tags use a backslash: the value
// img becomes <PARAMETER><VALUE>img<\VALUE><\PARAMETER>.
wxString Answer(const std::vector<std::string>& values)
{
    wxString a = "<INTNAME>Bench<\\INTNAME><RETURN>\n";
    for (const std::string& v : values) a << "<PARAMETER><VALUE>" << wxString::FromUTF8(v) << "<\\VALUE><\\PARAMETER>\n";
    return a + "<\\RETURN>\n";
}

constexpr int kReports = 30;

// Each report gets a fresh frame first, outside the timed part, so the figure covers ProcessResult
// alone.
double SnapReportMs(int w, int h)
{
    const std::string dir = TempDir();
    snapreport::MyIntegrator in(Clock::System(), dir);
    in.SetSettings(Answer({"img", "Yes", "report"}));
    // The folder has the name given as the third setting and exists before Start.
    fs::create_directories(dir + "/report");
    in.Start(PluginStartArgs());
    // A flat grey picture is easy for JPEG, so a detailed one of the same size would take longer
    // to encode.
    std::vector<unsigned char> px(static_cast<size_t>(w) * h * 3, 120);
    std::vector<double> t;
    for (int i = 0; i < kReports; ++i) {
        in.ProcessFrame(Frame(px, w, h, "North"));
        ResultArgs r;
        r.plate = wxString::Format("SN%05d", i);
        const auto t0 = Clk::now();
        in.ProcessResult(r);
        t.push_back(Ms(Clk::now() - t0));
    }
    // Stop comes before the folder is deleted, so the integrator is not left running on files that
    // are gone.
    in.Stop("", 0);
    fs::remove_all(dir);
    return Median(t);
}

// Here one frame is fed before the loop, and all the reads are drawn from that same kept frame.
double VegaFeedMs(int w, int h)
{
    const std::string dir = TempDir();
    vegafeed::MyIntegrator in(Clock::System(), dir);
    const int port = camtest::FreePort();
    in.SetSettings(Answer({std::to_string(port), "1", "img", "Yes", "0", "0", "500", "NO", "NO", "0", "0"}));
    in.Start(PluginStartArgs());
    std::vector<unsigned char> px(static_cast<size_t>(w) * h * 3, 120);
    in.ProcessFrame(Frame(px, w, h, "<VIEWMARK>"));
    std::vector<double> t;
    for (int i = 0; i < kReports; ++i) {
        char msg[256];
        // The finished message is 168 characters long, so it fits the buffer; longer fields need
        // the size checked again, as snprintf would cut off the closing tags.
        snprintf(msg, sizeof msg,
                 "<root><PLATE_STRING>VG%05d</PLATE_STRING><PLATE_MIN_X>40</PLATE_MIN_X><PLATE_MIN_Y>100"
                 "</PLATE_MIN_Y><PLATE_MAX_X>200</PLATE_MAX_X><PLATE_MAX_Y>140</PLATE_MAX_Y></root>",
                 i);
        // The message is put straight into the listener, without a socket. ProcessResult then gets
        // empty arguments, so the plate can only come from this stored message.
        in.Listener()->StoreMessage(msg);
        const auto t0 = Clk::now();
        in.ProcessResult(ResultArgs());
        t.push_back(Ms(Clk::now() - t0));
    }
    in.Stop("", 0);
    fs::remove_all(dir);
    return Median(t);
}

// Unlike the VegaFeed run, each report travels through a real loopback connection, so the loop has
// to wait for its arrival before timing starts.
double EdgeFeedMs(int w, int h)
{
    const std::string dir = TempDir();
    edgefeed::MyIntegrator in(Clock::System(), dir);
    const int port = camtest::FreePort();
    in.SetSettings(Answer({std::to_string(port), "1", "Incoming", "img", "Yes", "0", "0", "500", "NO", "NO", "0", "0"}));
    in.Start(PluginStartArgs());
    // A push sent before the port is listening would be refused.
    in.Listener()->WaitListening();
    std::vector<unsigned char> px(static_cast<size_t>(w) * h * 3, 120);
    in.ProcessFrame(Frame(px, w, h, "<VIEWMARK>"));
    std::vector<double> t;
    for (int i = 0; i < kReports; ++i) {
        // Read before the push, because both the push and the probe add to the count. In the first
        // round it goes from 0 to 1 with the push and to 2 with the probe, hence the wait for
        // before + 2.
        const unsigned before = in.Listener()->Connections();
        // Starting at 10000 keeps the number at five digits without padding: ED10000 to ED10029.
        Push(port, "<VEDUZAVA><PLATE>ED" + std::to_string(10000 + i) + "<\\PLATE><\\VEDUZAVA>");
        // A second connection is accepted only once the first message is stored.
        const int probe = ConnectLoopback(port);
        // The probe sends nothing; only its being accepted matters.
        close(probe);
        WaitUntil([&] { return in.Listener()->Connections() >= before + 2; });
        const auto t0 = Clk::now();
        in.ProcessResult(ResultArgs());
        t.push_back(Ms(Clk::now() - t0));
    }
    in.Stop("", 0);
    fs::remove_all(dir);
    return Median(t);
}

} // namespace

int main()
{
    KeepFrameBuffersInHeap();   // as the designer does
    printf("| report (median of %d) | 704 x 576 | 1920 x 1080 |\n|---|---|---|\n", kReports);
    // C++ does not fix which of the two sizes runs first, but each run has its own folder and
    // integrator, so neither relies on the other.
    printf("| SnapReport, one report | %.1f ms | %.1f ms |\n", SnapReportMs(704, 576), SnapReportMs(1920, 1080));
    printf("| VegaFeed, one read | %.1f ms | %.1f ms |\n", VegaFeedMs(704, 576), VegaFeedMs(1920, 1080));
    printf("| EdgeFeed, one report | %.1f ms | %.1f ms |\n", EdgeFeedMs(704, 576), EdgeFeedMs(1920, 1080));
    return 0;
}

// Costs of DorvIntegrator and its transit store: what a lane thread pays per frame and per
// vehicle close, pictures written per second, transits written per second. Run under
// scripts/test-services.sh for the database figures.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "ConnectionString.h"
#include "DBThread.h"
#include "MyIntegrator.h"
#include "SaveImageThread.h"
#include "platform/Heap.h"

namespace fs = std::filesystem;
using Clk = std::chrono::steady_clock;

namespace {

// A floating-point duration keeps the fractions of a millisecond that an integer cast would drop.
double Ms(Clk::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

std::string TempDir()
{
    char tmpl[] = "/tmp/dorv_bench_XXXXXX";
    return mkdtemp(tmpl);
}

// Plays 50 vehicles of ten frames and ten reads each through the integrator, on the calling thread
// as a lane would.
void LaneThreadCost(int w, int h)
{
    const std::string dir = TempDir();
    MyIntegrator integrator(Clock::System(), dir);
    // The reset comes first, so that the values set by hand below are the ones in force at Start.
    integrator.SetSettings("<RESET><\\RESET>");
    integrator.settings.lprFolder = wxString::FromUTF8(dir + "/img");
    // The loop below gives each vehicle ten reads and times the tenth as the close, so this length
    // and the loop must change together.
    integrator.settings.bufferLen = 10;
    integrator.settings.minRecurrence = 3;
    integrator.settings.minCharDifference = 0;
    PluginStartArgs start;
    integrator.Start(start);
    std::vector<unsigned char> crop(static_cast<size_t>(w) * h * 3, 77);
    FrameArgs f;
    f.data = crop.data();
    f.width = w;
    f.height = h;
    f.laneName = "L1";
    f.place = "Site";
    ResultArgs r;
    r.x = 10; r.y = 20; r.width = 100; r.height = 25; r.charHeight = 25; r.confidence = 80;
    const int vehicles = 50;
    // The braces matter: without them both sums would start from an indeterminate value.
    Clk::duration frames{}, closes{};
    int frameCalls = 0;
    for (int v = 0; v < vehicles; ++v) {
        // A new plate for each vehicle and the same one for its ten reads.
        r.plate = wxString::Format("BN%05d", v);
        for (int i = 0; i < 10; ++i) {
            f.time = wxDateTime::UNow();
            const auto t0 = Clk::now();
            integrator.ProcessFrame(f);
            // One reading ends the frame's time and starts the result's, so nothing falls between
            // them.
            const auto t1 = Clk::now();
            frames += t1 - t0;
            ++frameCalls;
            const wxString s = integrator.ProcessResult(r);
            // The nine earlier reads are made but not counted, since they would dilute the cost of
            // the close.
            if (i == 9) closes += Clk::now() - t1;
        }
    }
    integrator.Stop("", 0);
    // The frame figure is a mean over 500 calls, the close figure over 50.
    printf("lane thread %4dx%-4d  frame %.3f ms  close %.3f ms\n", w, h, Ms(frames) / frameCalls, Ms(closes) / vehicles);
    fs::remove_all(dir);
}

void PicturesPerSecond(int w, int h)
{
    const std::string dir = TempDir();
    SaveImageThread saver("Bench site");
    BufferedFrame frame;
    // A road-like picture: a grey gradient with a few bright shapes, little noise.
    frame.image = cv::Mat(h, w, CV_8UC3);
    // Each channel rises down the picture in whole steps: at half height the three values are 110,
    // 115 and 120.
    for (int y = 0; y < h; ++y) frame.image.row(y).setTo(cv::Scalar(60 + 100 * y / h, 70 + 90 * y / h, 80 + 80 * y / h));
    // The shapes must stay inside the picture, as OpenCV throws on a region outside it. At width
    // 704 the last one starts at 502 and is 70 wide, ending at 572.
    for (int k = 0; k < 6; ++k)
        frame.image(cv::Rect(w * k / 7, h / 2, w / 10, h / 8)).setTo(cv::Scalar(230 - 20 * k, 220, 200));
    cv::Mat noise(h, w, CV_8UC3);
    // randu leaves out the upper bound, so the grain is 0 to 11. The brightest shape reaches 241
    // at most, below the 255 where the addition would clip. Without grain the JPEG encoder would
    // have unrealistically little to do.
    cv::randu(noise, 0, 12);
    frame.image += noise;
    frame.captureTime = wxDateTime::UNow();
    frame.laneName = "L1";
    const int n = 40;
    const auto t0 = Clk::now();
    // DrawAndSave is called directly on this thread, so no queueing is in the figure. Each picture
    // has its own file name, so none overwrites another.
    for (int i = 0; i < n; ++i) saver.DrawAndSave(ImageJob{"AB123CD", dir + "/" + std::to_string(i) + ".jpg", frame});
    const double s = Ms(Clk::now() - t0) / 1000.0;
    printf("pictures  %4dx%-4d  %.1f a second (banner, JPEG, disk)\n", w, h, n / s);
    fs::remove_all(dir);
}

void TransitsPerSecond(bool server)
{
    const char* host = std::getenv("DORV_TEST_DB_SERVER");
    // Without a test server this part is skipped with a message and not treated as a failure, so
    // the other figures can be had anywhere.
    if (server && !host) {
        printf("transits to SQL Server and the journal: needs scripts/test-services.sh\n");
        return;
    }
    const std::string dir = TempDir();
    TransitStoreSettings s;
    if (server) {
        s.server = host;
        s.database = std::getenv("DORV_TEST_DB_NAME");
        s.user = std::getenv("DORV_TEST_DB_USER");
        s.password = std::getenv("DORV_TEST_DB_PASSWORD");
        s.checkWhitelist = s.checkBlacklist = true;
    }
    ManualClock clock;   // the store's own pauses are left out: the figure is the work
    DBThread store(s, dir, clock);
    // The journal file is made ready before the clock starts, which keeps its creation out of the
    // figure.
    LocalTransitStore(dir).EnsureFile();
    const int n = 200;
    // The whole batch is queued before timing, so the figure covers the store's work and not
    // AddTransit.
    for (int i = 0; i < n; ++i) {
        TransitRecord t;
        t.plate = wxString::Format("BENCH%04d", i);
        t.laneName = "L1";
        t.transitTime = wxDateTime::UNow();
        store.AddTransit(t);
    }
    // The cycles run on this thread until the queue is empty; a queue that never drained would
    // keep the loop going.
    const auto t0 = Clk::now();
    while (store.QueuedTransits() > 0) store.RunCycle();
    const double secs = Ms(Clk::now() - t0) / 1000.0;
    printf("transits  %s  %.0f a second without the store's pauses (%d in %.2f s)\n",
           server ? "SQL Server (both list checks) + journal" : "journal only                          ", n / secs, n,
           secs);
    fs::remove_all(dir);
    if (server) {
        // The journal went with the folder, but the server's rows remain and are removed through a
        // separate connection, outside the timing.
        ODBCConnection db;
        db.AllocHandles();
        const std::string cs = "Driver={SQL Server};Server=" + OdbcAttributeValue(host) +
                               ";Database=" + OdbcAttributeValue(s.database.ToStdString()) + ";Uid=" +
                               OdbcAttributeValue(s.user.ToStdString()) + ";Pwd=" +
                               OdbcAttributeValue(s.password.ToStdString()) + ";";
        if (db.DriverConnect(cs)) {
            // Only plates with the bench prefix are deleted, which spares other rows in the test
            // database. The prefix must match the one given to the plates above.
            db.Execute("DELETE FROM Transits WHERE PlateOCR LIKE 'BENCH%'", 60);
            db.Execute("DELETE FROM Alarms WHERE Plate LIKE 'BENCH%'", 60);
        }
    }
}

} // namespace

int main()
{
    // Called before the first picture is allocated, so that every measurement runs under the same
    // heap settings.
    KeepFrameBuffersInHeap();   // as the designer does
    LaneThreadCost(704, 576);
    LaneThreadCost(1920, 1080);
    PicturesPerSecond(704, 576);
    PicturesPerSecond(1920, 1080);
    TransitsPerSecond(false);
    TransitsPerSecond(true);
    return 0;
}

// TransitVault figures: file encryption speed, and a whole transfer over loopback from
// the test database to a client that acknowledges every block and decrypts every file.
//   vault_bench crypto
//   scripts/test-services.sh -- build/bench-bin/vault_bench transfer [transits] [image KiB]
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "DbSettings.h"
#include "EncryptTransitFile.h"
#include "PeerProcess.h"
#include "ServerRuntime.h"
#include "VaultTestSupport.h"
#include "platform/DesCrypt.h"

using namespace vaulttest;
using Clock_ = std::chrono::steady_clock;

namespace {
double Seconds(Clock_::time_point a, Clock_::time_point b) { return std::chrono::duration<double>(b - a).count(); }

int Crypto()
{
    TempDir dir;
    const CliKeyPair key = CliKeyPair::Make(dir, "bench");
    // The round counts keep the work of both sizes in the same range: 64 rounds of 1 MiB encrypt
    // 64 MiB, and 2 rounds of 64 MiB encrypt 128 MiB.
    for (size_t mib : {1u, 64u}) {
        const std::string plain(mib << 20, '\x5A');
        DesCrypt c;
        std::string keyText = c.GenRandomBytesENC(32);
        c.SetEncodedKey(keyText);
        std::string out;
        const int rounds = mib == 1 ? 64 : 2;
        auto t0 = Clock_::now();
        for (int i = 0; i < rounds; ++i) c.EncryptBytes(reinterpret_cast<const unsigned char*>(plain.data()), plain.size(), out);
        auto t1 = Clock_::now();
        for (int i = 0; i < rounds; ++i) EncryptTransitFile(plain, "x.jpg", key.spki, wxDateTime::UNow(), out);
        auto t2 = Clock_::now();
        // Plaintext bytes in units of 10^6, so 64 rounds of 1 MiB count as about 67.1 MB. Both
        // rates divide the same amount, which makes the gap between them the per-file cost beyond
        // the cipher.
        const double mb = static_cast<double>(plain.size()) * rounds / 1e6;
        std::printf("%3zu MiB: cipher %.1f MB/s, whole file with key wrap and signature %.1f MB/s\n", mib,
                    mb / Seconds(t0, t1), mb / Seconds(t1, t2));
    }
    return 0;
}

int Transfer(int transits, int imageKiB)
{
    if (!std::getenv("DORV_TEST_SERVICES")) {
        std::fprintf(stderr, "run under scripts/test-services.sh\n");
        return 2;
    }
    TempDir dir;
    const CliKeyPair key = CliKeyPair::Make(dir, "bench");
    SiteRows rows;
    if (!rows.ok()) return 1;
    rows.Clear();
    const std::string image(static_cast<size_t>(imageKiB) << 10, '\xA5');
    WriteAll(dir / "main.jpg", image);
    WriteAll(dir / "ocr.jpg", image);
    for (int i = 0; i < transits; ++i) {
        char t[64];
        // Each transit gets its own second of the day, so transit 3661 is stamped 01:01:01.661.
        // The hour wraps after 24, so the time of day starts again at transit 86400.
        std::snprintf(t, sizeof t, "2026-03-05 %02d:%02d:%02d.%03d", i / 3600 % 24, i / 60 % 60, i % 60, i % 1000);
        rows.AddTransit("VTB" + std::to_string(i), t, dir / "main.jpg");
        // The image row repeats the plate text and the time of the transit row just added.
        rows.AddImage(dir / "ocr.jpg", "VTB" + std::to_string(i), t, t, 1, 0);
    }
    const DbSettings db = MakeDbSettings(SiteServer(), VaultDbName(), TestEnv("DORV_TEST_DB_USER"),
                                         TestEnv("DORV_TEST_DB_PASSWORD"));
    int port = 0;
    const int listener = camtest::ListenOnLoopback(&port);
    WireClient client(port);
    const int accepted = accept(listener, nullptr, nullptr);
    close(listener);
    auto keys = std::make_shared<const ClientKeys>(ClientKeys::FromText(key.spki));
    // The thread uses accepted, db and keys by reference, so these locals must outlive it. The
    // join below has to stay ahead of every way out of this function.
    std::thread server([&] {
        ServerRuntime s(accepted, db.connectionString, db.name, keys, ServerOptions(), nullptr);
        s.Entry();
    });
    // Silence the server's console lines while timing.
    std::fflush(stderr);
    // Descriptor 2 belongs to the whole process, so messages from the client side vanish too until
    // it is restored. The flush before this sends already buffered text to the real stderr.
    const int savedErr = dup(2);
    const int devnull = open("/dev/null", O_WRONLY);
    dup2(devnull, 2);
    const auto t0 = Clock_::now();
    client.Send(StartConn(key.spki));
    const Exchange ex = RunExchange(client);
    const auto t1 = Clock_::now();
    dup2(savedErr, 2);
    close(devnull);
    close(savedErr);
    // Joined after t1, so the time the server needs to wind down is not part of the measured
    // transfer.
    server.join();
    size_t bytes = 0;
    for (const ReceivedFile& f : ex.files) bytes += f.bytes.size();
    size_t opened = 0;
    // Decryption also runs after the clock has stopped. The MB/s figure counts the bytes as
    // received, still encrypted.
    for (const ReceivedFile& f : ex.files) {
        std::string plain;
        if (DecryptEvp(key.privatePath, f.bytes, plain)) ++opened;
    }
    rows.Clear();
    const double s = Seconds(t0, t1);
    std::printf("%d transits, two %d KiB images each: %zu files (%zu opened by the client), %.1f MB in %.2f s: "
                "%.0f transits/s, %.1f MB/s\n",
                transits, imageKiB, ex.files.size(), opened, bytes / 1e6, s, transits / s, bytes / 1e6 / s);
    // The exit code depends on the end of the transfer alone; how many files could be opened shows
    // in the printed line.
    return ex.transferEnd ? 0 : 1;
}
}

int main(int argc, char** argv)
{
    const std::string what = argc > 1 ? argv[1] : "crypto";
    if (what == "crypto") return Crypto();
    if (what == "transfer")
        return Transfer(argc > 2 ? std::atoi(argv[2]) : 200, argc > 3 ? std::atoi(argv[3]) : 100);
    std::fprintf(stderr, "usage: vault_bench crypto | transfer [transits] [image KiB]\n");
    return 2;
}

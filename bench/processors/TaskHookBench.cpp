// TaskHook's time per transit, which every lane waits for: the white and black list checks
// and the badge look-up at tolerance 2 on a PLATELIST of 10000 rows, then /bin/true run.
//   build/bench-bin/taskhook_bench [rows] [transits]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "MyProcessor.h"
#include "platform/CppSQLite3.h"
#include "platform/ProcessRunner.h"

using namespace taskhook;

namespace {

// Below 169000 no two values of i give the same plate: the first two letters fix i modulo 676 and
// the digits fix it modulo 1000. For i = 37 the parts are L, B, 037, F and M, so the plate is
// LB037FM.
std::string Plate(int i)
{
    char p[16];
    std::snprintf(p, sizeof p, "%c%c%03d%c%c", 'A' + i % 26, 'A' + (i / 26) % 26, i % 1000, 'A' + (i / 7) % 26,
                  'A' + (i / 3) % 26);
    return p;
}

double Ms(std::chrono::steady_clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

} // namespace

int main(int argc, char** argv)
{
    const int rows = argc > 1 ? std::atoi(argv[1]) : 10000;
    const int transits = argc > 2 ? std::atoi(argv[2]) : 200;
    char tmpl[] = "/tmp/dorv-taskhook-bench-XXXXXX";
    const std::string dir = mkdtemp(tmpl);
    {
        // The block ends this connection's life before the processor is created on the same
        // folder.
        CppSQLite3DB db;
        db.open(dir + "/Dazivezi.vu", true);
        db.execDML("CREATE TABLE PLATELIST (ID INTEGER PRIMARY KEY AUTOINCREMENT, PLATE TEXT, START TEXT, STOP TEXT, "
                   "BLACKLIST INTEGER, CARDID INTEGER, OWNERNAME TEXT, NOTE TEXT)");
        // One transaction around the inserts: otherwise SQLite would commit each row by itself,
        // and filling 10000 rows would take far longer than the measurement.
        db.execDML("BEGIN");
        // Every tenth row is black-listed, and CARDID repeats the row number, so each plate has
        // its own badge.
        for (int i = 0; i < rows; ++i)
            db.execDML("INSERT INTO PLATELIST (PLATE, START, STOP, BLACKLIST, CARDID, OWNERNAME, NOTE) "
                       "VALUES (?, '2000-01-01 00:00:00', '2999-01-01 00:00:00', ?, ?, 'Anna Rossi', 'note')",
                       {CppSQLite3Value::Text(Plate(i)), CppSQLite3Value::Int(i % 10 == 0),
                        CppSQLite3Value::Int(i)});
        db.execDML("COMMIT");
    }
    MyProcessor p(dir);
    wxString answer = "<RETURN>";
    // The values carry no names, so their order is what tells them apart. The closing RETURN tag
    // is left off here and added at each SetSettings, which keeps the text open for swapping the
    // program path later.
    for (const char* v : {"/bin/true", "YES", "YES", "1", "2", "4", "Incoming", "2", "2", " "})
        answer << "<PARAMETER><VALUE>" << v << "<\\VALUE><\\PARAMETER>";
    p.SetSettings(answer + "<\\RETURN>");
    p.Start(PluginStartArgs());
    // The console lines would swamp the figures.
    if (!freopen("/dev/null", "w", stdout)) return 1;

    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < transits; ++i) {
        TransitArgs a;
        // Steps of 37 spread the look-ups over the table. With the default sizes the 200 transits
        // hit 200 different rows, from 0 to 7363, and 20 of them are black-listed.
        a.plate = Plate(i * 37 % rows);
        p.ProcessTransit(a);
    }
    const double whole = Ms(std::chrono::steady_clock::now() - t0) / transits;
    // The same transits without a program: the list checks and the badge look-up alone.
    answer.Replace("/bin/true", "/nonexistent/program");
    // The processor keeps running and only its settings change, so this pass uses the same plates
    // and the same table as the first.
    p.SetSettings(answer + "<\\RETURN>");
    t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < transits; ++i) {
        TransitArgs a;
        a.plate = Plate(i * 37 % rows);
        p.ProcessTransit(a);
    }
    const double checks = Ms(std::chrono::steady_clock::now() - t0) / transits;
    // The bare process start is timed separately, to show how much of the whole transit time it
    // accounts for.
    t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < transits; ++i) RunProcess({"/bin/true"}, 10000);
    const double spawn = Ms(std::chrono::steady_clock::now() - t0) / transits;
    // The figures go to stderr because stdout already points at /dev/null.
    std::fprintf(stderr, "rows %d, transits %d: %.2f ms a transit; checks and look-up alone %.2f ms; "
                 "/bin/true alone %.2f ms\n", rows, transits, whole, checks, spawn);
    std::filesystem::remove_all(dir);
    return 0;
}

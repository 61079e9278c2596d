/*
 * Moves pending transits from the site server to the remote one on a worker thread, and starts the
 * plate list pass from the same loop. Entry polls two timers, so passes it starts run one after
 * the other and can share the two TransitWriter links. A transit pass opens both links, reads the
 * pending rows, copies them, marks the copied ones on the site, deletes what is marked and closes
 * the links again. Marking comes after the copying, so a row leaves the site only once the remote
 * has taken it.
 */
#include "Utf8Text.h"
#include "DBThread.h"

#include <sys/stat.h>

#include <cstdio>

#include "ConnectionString.h"
#include "SyncSupport.h"
#include "platform/Paths.h"
#include "platform/PictureFiles.h"

namespace remotemirror {

namespace {

std::string Utf8(const wxString& s) { return ToUtf8(s); }

wxString ConnectionText(const wxString& server, const wxString& database, const wxString& user,
                        const wxString& password)
{
    const std::string cs = SqlServerConnectionString(Utf8(server), Utf8(database), Utf8(user), Utf8(password));
    return wxString::FromUTF8(cs.data(), cs.size());
}

constexpr unsigned kStartPauseMs = 2500;
constexpr unsigned kPauseMs = 250;
constexpr unsigned kMarkRetryMs = 1000;

} // namespace

// Example: remote folder "/srv/remimg", 1 March 2014 local time and "C:\img\ab12.jpg" give the day
// folder "/srv/remimg/01_03_2014" and that folder plus "/ab12.jpg" as the path.
RemoteImageTarget MakeRemoteImageTarget(const std::string& remoteFolder, const wxDateTime& time,
                                        const wxString& imageFile)
{
    RemoteImageTarget target;
    const wxDateTime::Tm tm = time.GetTm(wxDateTime::Local);
    char day[48];
    // wxDateTime counts months from 0, so March is 2 and needs the +1 to come out as 03.
    snprintf(day, sizeof day, "%02d_%02d_%04d", tm.mday, static_cast<int>(tm.mon) + 1, tm.year);
    target.dayFolder = JoinPath(remoteFolder, day);
    // The file's own name, whichever separator the writer used; its case is kept.
    const std::string stored = Utf8(imageFile);
    const size_t cut = stored.find_last_of("/\\");
    const std::string name = cut == std::string::npos ? stored : stored.substr(cut + 1);
    target.nameUsable = !name.empty() && name != "." && name != "..";
    // Without a usable name the path ends in a slash. CopyTransits still sends that text with the
    // row, while CopyPicture goes by nameUsable and copies nothing.
    target.path = target.nameUsable ? target.dayFolder + "/" + name : target.dayFolder + "/";
    return target;
}

DBThread::DBThread(const MirrorConfig& c, Clock& clk)
    : config(c),
      clock(clk),
      remoteFolder(ResolveStoredPath(Utf8(c.remoteFolder), c.programFolder)),
      localConnection(ConnectionText(c.localServer, c.localDatabase, c.localUser, c.localPassword)),
      remoteConnection(ConnectionText(c.remoteServer, c.remoteDatabase, c.remoteUser, c.remotePassword))
{
}

DBThread::~DBThread() { Stop(); }

void DBThread::Run()
{
    if (thread.joinable()) return;
    // Cleared before the thread exists; a flag left set by an earlier Stop would end Entry right
    // after its first pause.
    stopRequested = false;
    thread = std::thread([this] { Entry(); });
}

void DBThread::Stop()
{
    stopRequested = true;
    if (thread.joinable()) thread.join();
}

void DBThread::Entry()
{
    local.connected = remote.connected = 0;
    std::uint32_t lastPlateList = 0, lastTransit = 0;
    clock.SleepMs(kStartPauseMs);
    if (ShouldStop()) return;
    // Widened to 64 bits before the multiplication, since 100000 minutes already make 6000000000
    // ms. A negative period counts as 0.
    const std::uint64_t plateListMs = static_cast<std::uint64_t>(std::max(0, config.plateListPeriodMinutes)) * 60000u;
    const std::uint64_t transitMs = static_cast<std::uint64_t>(std::max(0, config.transitPeriodSeconds)) * 1000u;
    for (;;) {
        std::uint32_t now = clock.Tick();
        if (TickElapsed(lastPlateList, now) > plateListMs) {
            // Stamped before the pass, so the period runs from start to start and not from the end
            // of a slow pass.
            lastPlateList = now;
            PlateListPass();
        }
        // Read again because the plate list pass may have taken long.
        now = clock.Tick();
        if (TickElapsed(lastTransit, now) > transitMs) {
            lastTransit = now;
            TransitPass();
        }
        clock.SleepMs(kPauseMs);
        if (ShouldStop()) return;
    }
}

void DBThread::ConnectBoth()
{
    remote.Connect(remoteConnection, config.remoteDatabase);
    local.Connect(localConnection, config.localDatabase);
}

void DBThread::TransitPass()
{
    ++transitPasses;
    ConnectBoth();
    if (remote.connected && local.connected) {
        local.ReadPendingServerTransits();
        if (config.localServer.length() >= 4 && config.remoteServer.length() >= 4) CopyTransits();
        // CopyTransits may have lost or reopened the site link, so its state is checked again
        // before each delete.
        if (local.connected) {
            local.DeleteCopiedTransits();
            if (local.connected) local.DeleteAlarms();
        }
    }
    local.Disconnect();
    remote.Disconnect();
}

// The outcome is not reported: the row is already on the remote, and CopyTransits marks it whether
// or not a picture went along.
void DBThread::CopyPicture(const ServerTransit& t, const RemoteImageTarget& target) const
{
    if (!target.nameUsable) return;
    // Only the day folder is made: a remote folder that is missing (a share not mounted)
    // must fail here rather than fill the local disk.
    if (!DirExists(target.dayFolder) && mkdir(target.dayFolder.c_str(), 0777) != 0) return;
    const std::string source = ResolveStoredPath(Utf8(t.imageFile), config.programFolder);
    // Returning on a failed copy keeps the local picture, which may be removed only once its copy
    // exists.
    if (!CopyPictureFile(source, target.path)) return;
    if (config.removeLocalImages) RemovePictureFile(source);
}

void DBThread::CopyTransits()
{
    if (!remote.connected) return;
    std::vector<int> copied;
    for (ServerTransit& t : local.serverTransits) {
        if (t.copied != 0) continue;
        if (!remote.connected) break;
        const RemoteImageTarget target = MakeRemoteImageTarget(remoteFolder, t.transitTime, t.imageFile);
        // A failure ends the copying; this row and those after it keep copied at 0 and stay
        // pending on the site.
        if (!remote.CopyTransit(t, wxString::FromUTF8(target.path))) break;
        t.copied = 1;
        copied.push_back(t.id);
        Hook("copied", static_cast<int>(copied.size()));
        CopyPicture(t, target);
    }
    if (!copied.empty())
        fprintf(stderr, "RemoteMirror: copied %d transits to remote SQL DB\n", static_cast<int>(copied.size()));

    int marked = 0, retries = 0;
    // Marking needs only the site link, so it goes ahead for the rows already copied even when the
    // remote was lost above.
    for (int id : copied) {
        bool done = false;
        // There is no limit on attempts: the same id is tried again over a new link, about a
        // second apart, until it is marked or a stop is requested.
        while (!done && !ShouldStop()) {
            if (local.connected && local.MarkCopied(id)) {
                done = true;
                break;
            }
            Hook("mark retry", ++retries);
            local.Disconnect();
            clock.SleepMs(kMarkRetryMs);
            local.Connect(localConnection, config.localDatabase);
        }
        // Unmarked transits stay pending; the remote finds them there next time.
        if (!done) break;
        Hook("marked", ++marked);
    }
}

} // namespace remotemirror

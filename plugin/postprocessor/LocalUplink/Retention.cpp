// Retention: transits and images older than the storage time leave both databases, the
// server's with their picture files, except what a running delivery processor of the site
// has not delivered yet.
#include <cstdio>

#include "DBThread.h"
#include "DeliveryHolds.h"
#include "LocalTransitStore.h"
#include "SyncSupport.h"
#include "platform/CppSQLite3.h"

namespace localuplink {

wxDateTime DBThread::CutOff() const
{
    return wxDateTime::Now() - wxTimeSpan::Hours(static_cast<long>(config.storageDays) * 24);
}

void DBThread::PurgeLocalTransits()
{
    CppSQLite3DB db;
    if (!OpenLocal(db)) return;
    try {
        // Only rows already on the server: a transit that never reached it is not lost to
        // retention. Older writers put dots in STAMP's time; compared in the colon form.
        db.execDML("DELETE FROM TRANSITS WHERE SYNCRO=1 AND replace(STAMP, '.', ':') < ?",
                   {CppSQLite3Value::Text(FormatLocalStamp(CutOff()))});
    } catch (const CppSQLite3Exception& e) {
        fprintf(stderr, "LocalUplink: old local transits not removed: %s\n", e.errorMessage());
    }
}

void DBThread::PurgeServerTransits()
{
    writer.Connect(connectionString, config.database);
    if (writer.connected) {
        const std::string folder = config.programFolder;
        writer.DeleteOldTransits(CutOff(), config.siteId, DeliveryHold::AwaitedBelow(config.siteId),
                                 [&folder](const std::string& stored) { RemoveStoredPicture(stored, folder); });
    }
    writer.Disconnect();
}

void DBThread::PurgeServerImages()
{
    writer.Connect(connectionString, config.database);
    if (writer.connected) {
        const std::string folder = config.programFolder;
        writer.DeleteOldImages(CutOff(), config.siteId, DeliveryHold::AwaitedBelow(config.siteId),
                               [&folder](const std::string& stored) { RemoveStoredPicture(stored, folder); });
    }
    writer.Disconnect();
}

} // namespace localuplink

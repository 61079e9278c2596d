/*
 * Checks in a loop whether the site database accepts a connection and posts the result to the main
 * window. Entry hands the last status to TestOnce, which compares it with the new one. project and
 * frameSink are used unchecked, so both must be set before the thread starts.
 */
#include "CheckDBThread.h"

#include "MessageIds.h"
#include "Project.h"
#include "SiteConnection.h"
#include "TransitWriter.h"

CheckDBThread::CheckDBThread(Clock& clock) : wxThread(wxTHREAD_JOINABLE), clock_(clock) {}

CheckDBThread::~CheckDBThread() = default;

// One test; returns the new status.
int CheckDBThread::TestOnce(int dbStatus)
{
    wxString connection;
    bool haveServer;
    {
        // Only the string is built under the lock; a slow connect must not block users of the
        // settings.
        wxMutexLocker lock(project->siteSettingsMutex);
        haveServer = !project->siteSettings.dbServer.empty();
        if (haveServer) connection = BuildSiteConnectionString(project->siteSettings);
    }
    if (!haveServer) {
        PostDorvMessage(frameSink, ID_DB_STATUS, -1);
        return -1;
    }
    int status;
    {
        TransitWriter writer;
        status = writer.Connect(connection) ? 1 : 0;
    } // disconnects; nothing is queried
    if (status != dbStatus) PostDorvMessage(frameSink, ID_DB_STATUS, status);
    return status;
}

wxThread::ExitCode CheckDBThread::Entry()
{
    // Starts as reachable, so a successful first test posts nothing.
    int dbStatus = 1;
    while (!TestDestroy()) {
        dbStatus = TestOnce(dbStatus);
        ++cycles_;
        // 100 steps: 120 s while reachable, 5 s otherwise; a Delete is noticed within a step.
        const unsigned step = dbStatus == 1 ? 1200 : 50;
        for (int i = 0; i < 100; ++i) {
            if (TestDestroy()) return 0;
            clock_.SleepMs(step);
        }
    }
    return 0;
}

#pragma once
// The local uplink's suites: a worker on a temporary program folder and the suite's own
// site database (its cases hold one resource lock, so each may empty the tables).
#include <memory>

#include "../DBThread.h"
#include "SyncTestSupport.h"

namespace uplinktest {

inline std::string UplinkDbName() { return TestEnv("DORV_TEST_DB_UPLINK_NAME"); }

inline localuplink::UplinkConfig Config(const std::string& folder, const std::string& server = synctest::Server(),
                                        int siteId = 3)
{
    localuplink::UplinkConfig c;
    c.server = wxString::FromUTF8(server);
    c.database = wxString::FromUTF8(UplinkDbName());
    c.user = wxString::FromUTF8(TestEnv("DORV_TEST_DB_USER"));
    c.password = wxString::FromUTF8(TestEnv("DORV_TEST_DB_PASSWORD"));
    c.siteId = siteId;
    c.periodMinutes = 1;
    c.storageDays = 5;
    c.programFolder = folder;
    return c;
}

// "YYYY-MM-DD HH:MM:SS" of now plus the given hours.
inline std::string StampIn(double hours, char sep = ':')
{
    const wxDateTime t = wxDateTime::Now() + wxTimeSpan::Seconds(static_cast<long>(hours * 3600));
    const wxString f = wxString::Format("%%Y-%%m-%%d %%H%c%%M%c%%S", sep, sep);
    return std::string(t.Format(f).utf8_str());
}

} // namespace uplinktest

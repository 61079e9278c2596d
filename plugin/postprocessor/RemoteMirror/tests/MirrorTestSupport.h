#pragma once
// The remote mirror's suites: the site server is the suite's own database, the remote one
// dorvremote (the cases hold one resource lock, so each may empty both).
#include "../DBThread.h"
#include "SyncTestSupport.h"

namespace mirrortest {

inline std::string SiteDbName() { return TestEnv("DORV_TEST_DB_MIRROR_NAME"); }
inline std::string RemoteDbName() { return TestEnv("DORV_TEST_DB_REMOTE_NAME"); }

inline remotemirror::MirrorConfig Config(const std::string& programFolder,
                                         const std::string& localHost = TestEnv("DORV_TEST_DB_SERVER"),
                                         const std::string& remoteHost = TestEnv("DORV_TEST_DB_SERVER"))
{
    remotemirror::MirrorConfig c;
    const wxString user = wxString::FromUTF8(TestEnv("DORV_TEST_DB_USER"));
    const wxString password = wxString::FromUTF8(TestEnv("DORV_TEST_DB_PASSWORD"));
    c.localServer = wxString::FromUTF8(synctest::Server(localHost));
    c.localDatabase = wxString::FromUTF8(SiteDbName());
    c.localUser = user;
    c.localPassword = password;
    c.remoteServer = wxString::FromUTF8(synctest::Server(remoteHost));
    c.remoteDatabase = wxString::FromUTF8(RemoteDbName());
    c.remoteUser = user;
    c.remotePassword = password;
    c.remoteFolder = "C:\\remimg\\";
    c.transitPeriodSeconds = 30;
    c.plateListPeriodMinutes = 5;
    c.programFolder = programFolder;
    return c;
}

// A site Transits row (Syncro 0) as the transit store writes it; its ID.
inline int AddSiteTransit(synctest::SiteDb& db, const std::string& plate, const std::string& time,
                          const std::string& image, int alarm = 0, const std::string& lane = "GATE 1", int place = 3)
{
    const std::vector<std::string> id = db.Column(
        "INSERT INTO Transits (IDLocal, PlateOCR, ImageFile, TransitLane, TransitPlace, TransitTime, Alarm, RadarTime, "
        "RadarVelocity, SpeedLimit, TrafficLightStatus, IPMachine, Syncro, Note) VALUES (-1, ?, ?, ?, ?, "
        "CAST(? AS timestamp(3)), ?, CAST(? AS timestamp(3)), 0, 0, 0, '127.0.0.1', 0, ' ') RETURNING ID",
        {SqlParam::Text(plate), SqlParam::Text(image), SqlParam::Text(lane), SqlParam::Int(place), SqlParam::Text(time),
         SqlParam::Int(alarm), SqlParam::Text(time)});
    return id.empty() ? -1 : std::atoi(id[0].c_str());
}

} // namespace mirrortest

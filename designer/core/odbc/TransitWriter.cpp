/*
 * Keeps one ODBC link to the plate database: looks up saved images, checks plates against the
 * Platelist rows and inserts transits, alarms and images. Connect opens the link and raises the
 * connected flag, which the look-ups and writes test first; once a failed statement has cleared
 * it, they return at once until Connect succeeds again. Values travel as bound parameters in the
 * order of the question marks, with text as UTF-8. Both list checks get their plate test from
 * PlateCondition, which extends the SQL text and the parameter list together.
 */
#include "TransitWriter.h"

#include <wx/longlong.h>

#include "PlateCondition.h"
#include "SqlTime.h"
#include "Utf8Text.h"
#include "platform/Beep.h"

namespace {

// Goes with the writes made through conn.Execute; the look-ups through ODBCQuery run without it.
constexpr int kStatementTimeout = 2500;

// " AND (<condition>)" for the plate, with its parameters appended.
std::string PlateCondition(const wxString& plate, int tolerance, SqlParams& params, bool underscoreIsWildcard)
{
    const std::vector<std::string> patterns = PlateLikePatterns(plate, tolerance, underscoreIsWildcard);
    if (patterns.empty()) {
        // "=" knows no wildcards, so the plate is bound unescaped and underscoreIsWildcard has no
        // effect here.
        params.push_back(SqlParam::Text(ToUtf8(plate)));
        return " AND Plate = ?";
    }
    // The brackets hold the ORs together. Without them a row could match on a later pattern alone,
    // whatever its Blacklist value or authorization window.
    std::string sql = " AND (";
    for (size_t i = 0; i < patterns.size(); ++i) {
        if (i) sql += " OR ";
        // The plate alone (RTRIM: a padded CHAR column matches like a varchar one), or the
        // plate followed by a blank and anything: a listed plate stored with a suffix.
        sql += "RTRIM(Plate) LIKE ? ESCAPE '!' OR Plate LIKE ? ESCAPE '!'";
        // Two parameters per pattern, in the order of the question marks: "ABC" with tolerance 1
        // has three patterns and so six parameters. They go behind what params already holds, so
        // the caller's own placeholders must stand earlier in the statement.
        params.push_back(SqlParam::Text(patterns[i]));
        params.push_back(SqlParam::Text(patterns[i] + " %"));
    }
    return sql + ")";
}

} // namespace

TransitWriter::~TransitWriter()
{
    try {
        conn.Disconnect();
    } catch (const ODBCException&) {
        // Already logged; a destructor must not throw.
    }
}

int TransitWriter::Connect(const wxString& connectionString, const wxString& database)
{
    databaseName = database;
    conn.AllocHandles();
    // Lowered before the attempt, so that a failure or an exception from here on leaves the writer
    // not connected.
    connected = 0;
    conn.SetConnectionTimeout(5);
    if (!conn.DriverConnect(ToUtf8(connectionString))) {
        PlatformBeep(1550, 250);
        // The handles of the failed attempt are given back, since the next Connect allocates new
        // ones.
        conn.FreeHandles();
        return 0;
    }
    connected = 1;
    return 1;
}

void TransitWriter::Disconnect()
{
    // Lowered first, so that the flag is down even when the wrapper throws.
    connected = 0;
    try {
        conn.Disconnect();
    } catch (const ODBCException&) {
        // Logged by the wrapper; the handles are gone either way.
    }
}

int TransitWriter::QueryImages(const wxString& plate, const wxDateTime& time, wxArrayString& plateImages,
                               wxArrayString& sceneImages)
{
    // Cleared before the first return, so that a result of 0 never leaves paths of an earlier
    // look-up in the lists.
    plateImages.Clear();
    sceneImages.Clear();
    if (!connected || !time.IsValid()) return 0;

    // Whole seconds, as the stored look-up always worked.
    const wxTimeSpan margin = wxTimeSpan::Milliseconds(10000);
    // The margin is applied first and the milliseconds are cut afterwards: a time of 12:00:15.700
    // searches from 12:00:05 to 12:00:25, so an image of 12:00:25.500 is outside.
    const SqlParams params = {
        SqlParam::Text(ToUtf8(plate)),
        SqlParam::Timestamp(ToSqlTimestamp(time - margin, false)),
        SqlParam::Timestamp(ToSqlTimestamp(time + margin, false)),
    };
    ODBCQuery q(conn);
    q.AllocStatement();
    if (!q.Execute("SELECT ID, ImgPath, Plate, TimeOCR, TimeImg, DTimeRed, DTimeYellow, IDSite, PosImage, SceneImg "
                   "FROM Images WHERE Plate = ? AND TimeImg >= ? AND TimeImg <= ? ORDER BY PosImage",
                   params)) {
        connected = 0;
        q.FreeStatement();
        return 0;
    }
    int rows = 0;
    while (!q.IsEOF()) {
        int id = 0, dRed = 0, dYellow = 0, site = 0, pos = 0, scene = 0;
        char path[1000], text[512];
        bool ok = q.GetInt(0, &id) && q.GetString(1, path, sizeof path);
        // Trailing blanks, as a padded CHAR column returns them, are not part of the path.
        const wxString imgPath = wxString::FromUTF8(path).Trim(true);
        // The plate and the two times overwrite each other in text and are not used; they only
        // have to be readable for the row to count.
        ok = ok && q.GetString(2, text, sizeof text) && q.GetString(3, text, sizeof text) &&
             q.GetString(4, text, sizeof text) && q.GetInt(5, &dRed) && q.GetInt(6, &dYellow) &&
             q.GetInt(7, &site) && q.GetInt(8, &pos) && q.GetInt(9, &scene);
        // An unreadable row ends the look-up with 0. Paths of the rows before it stay in the
        // lists, and connected stays set because the statement itself ran.
        if (!ok) {
            q.FreeStatement();
            return 0;
        }
        if (scene != 0)
            sceneImages.Add(imgPath);
        else
            plateImages.Add(imgPath);
        ++rows;
        q.MoveNext();
    }
    q.FreeStatement();
    // No rows and a failure both give 0; after a failed statement IsConnected() is false as well.
    return rows > 0 ? 1 : 0;
}

int TransitWriter::CheckWhitelist(const wxString& plate, int tolerance)
{
    if (!connected) return 0;
    SqlParams params;
    // PlateCondition fills params while the text is being joined, so this has to come before
    // Execute takes them.
    const std::string sql = "SELECT ID, AuthorizationStop FROM Platelist WHERE Blacklist = 0" +
                            PlateCondition(plate, tolerance, params, unreadMatchesAny) + " ORDER BY ID";
    ODBCQuery q(conn);
    q.AllocStatement();
    if (!q.Execute(sql, params)) {
        // The 0 returned here looks like "not listed"; only the cleared flag tells the caller that
        // the check did not take place.
        connected = 0;
        return 0;
    }
    if (q.IsEOF()) return 0;
    std::string stopText;
    bool isNull = false;
    wxDateTime stop;
    // A stop that is missing or unreadable cannot vouch for the plate: expired.
    if (!q.GetText(1, stopText, &isNull) || isNull || !ParseSqlDateTime(stopText, stop)) return 2;
    // Compared to the millisecond: a stop of 10:00:00 still holds at exactly 10:00:00.000 and has
    // expired at 10:00:00.001.
    return wxDateTime::UNow().IsLaterThan(stop) ? 2 : 1;
}

bool TransitWriter::CheckBlacklist(const wxString& plate, int tolerance)
{
    if (!connected) return false;
    // Read once, so that both ends of the window are tested against the same moment. Both
    // comparisons are strict, and a NULL start or stop matches nothing.
    const SqlTimestamp now = ToSqlTimestamp(wxDateTime::Now(), false);
    // These two go in first because their question marks stand before those of PlateCondition.
    SqlParams params = {SqlParam::Timestamp(now), SqlParam::Timestamp(now)};
    const std::string sql =
        "SELECT ID FROM Platelist WHERE AuthorizationStart < ? AND AuthorizationStop > ? AND Blacklist = 1" +
        PlateCondition(plate, tolerance, params, unreadMatchesAny) + " ORDER BY ID";
    ODBCQuery q(conn);
    q.AllocStatement();
    if (!q.Execute(sql, params)) {
        connected = 0;
        return false;
    }
    bool hit = false;
    // The first row already decides the result; the others are only stepped over.
    while (!q.IsEOF()) {
        hit = true;
        q.MoveNext();
    }
    return hit;
}

bool TransitWriter::LearnWhitelist(const wxString& plate, int minutes)
{
    if (!connected) return false;
    int id = -1;
    {
        // The inner block ends this query before the write below uses the same link. Without MARS,
        // SQL Server refuses a new statement while rows of another are still pending on the
        // connection.
        ODBCQuery q(conn);
        q.AllocStatement();
        if (q.Execute("SELECT ID FROM Platelist WHERE Blacklist = 0 AND Plate = ? ORDER BY ID",
                      {SqlParam::Text(ToUtf8(plate))}) &&
            !q.IsEOF()) {
            if (!q.GetInt(0, &id)) return false;
        }
    }
    wxDateTime start = wxDateTime::Now();
    start.SetMillisecond(0);
    // Multiplied as wxLongLong because an int would overflow from 35792 minutes on (35792 * 60000
    // = 2147520000), which is less than 25 days. 90 minutes give 5400000 ms.
    const wxDateTime stop = start + wxTimeSpan::Milliseconds(wxLongLong(minutes) * 60000);
    bool ok;
    if (id == -1) {
        ok = conn.Execute("INSERT INTO Platelist (Plate, AuthorizationStart, AuthorizationStop, Blacklist) "
                          "VALUES (?, ?, ?, 0)",
                          kStatementTimeout,
                          {SqlParam::Text(ToUtf8(plate)), SqlParam::Timestamp(ToSqlTimestamp(start)),
                           SqlParam::Timestamp(ToSqlTimestamp(stop))});
    } else {
        // Both ends are replaced, not extended: a row that would have run longer now ends at the
        // new stop. Its other columns stay as they are.
        ok = conn.Execute("UPDATE Platelist SET AuthorizationStart = ?, AuthorizationStop = ? WHERE ID = ?",
                          kStatementTimeout,
                          {SqlParam::Timestamp(ToSqlTimestamp(start)), SqlParam::Timestamp(ToSqlTimestamp(stop)),
                           SqlParam::Int(id)});
    }
    if (!ok) connected = 0;
    return ok;
}

namespace {

// Sixteen question marks, bound by position in InsertTransit, so a column moved here must move
// there too. Syncro 0 makes the row one that ReadPendingServerTransits picks up.
const char kInsertTransit[] =
    "INSERT INTO Transits (IDLocal, PlateOCR, ImageFile, TransitLane, TransitPlace, TransitTime, Alarm, "
    "RadarTime, RadarVelocity, SpeedLimit, TrafficLightStatus, IPMachine, Syncro, Note, RedTime, YellowTime, "
    "Town, Address, IDCountry, ISOCountry, TransitDirection, XROI, YROI, WROI, HROI) "
    "VALUES (-1, ?, ?, ?, ?, ?, ?, ?, 0, 0, 0, '127.0.0.1', 0, ' ', ?, ?, ' ', ' ', ?, ?, ?, ?, ?, ?, ?)";

// Nine question marks; the columns left out take whatever default the table gives them.
const char kInsertShortTransit[] =
    "INSERT INTO Transits (IDLocal, PlateOCR, ImageFile, TransitLane, TransitPlace, TransitTime, Alarm, "
    "RadarTime, RadarVelocity, SpeedLimit, TrafficLightStatus, IPMachine, Syncro, Note, RedTime, YellowTime, "
    "Town, Address) "
    "VALUES (-1, ?, ?, ?, ?, ?, ?, ?, 0, 0, 0, '127.0.0.1', 0, ' ', ?, ?, ' ', ' ')";

} // namespace

const char* TransitWriter::InsertTransitStatement() { return kInsertTransit; }
const char* TransitWriter::InsertShortTransitStatement() { return kInsertShortTransit; }

bool TransitWriter::InsertTransit(const TransitRecord& t, int alarmCode)
{
    if (!connected) return false;
    // Bound four times below: as TransitTime, RadarTime, RedTime and YellowTime.
    const SqlParam time = SqlParam::Timestamp(ToSqlTimestamp(t.transitTime));
    const bool ok = conn.Execute(
        kInsertTransit, kStatementTimeout,
        {SqlParam::Text(ToUtf8(t.plate)), SqlParam::Text(ToUtf8(t.imageFile)), SqlParam::Text(ToUtf8(t.laneName)),
         SqlParam::Int(t.placeId), time, SqlParam::Int(alarmCode), time, time, time, SqlParam::Int(t.countryId),
         SqlParam::Text(ToUtf8(t.isoCountry)), SqlParam::Int(t.direction), SqlParam::Int(t.roiX),
         SqlParam::Int(t.roiY), SqlParam::Int(t.roiWidth), SqlParam::Int(t.roiHeight)});
    if (!ok) {
        PlatformBeep(1500, 250);
        connected = 0;
    }
    return ok;
}

bool TransitWriter::InsertShortTransit(const TransitRecord& t, int alarmCode)
{
    if (!connected) return false;
    const SqlParam time = SqlParam::Timestamp(ToSqlTimestamp(t.transitTime));
    // The same values in the same order as the first nine of InsertTransit.
    const bool ok = conn.Execute(kInsertShortTransit, kStatementTimeout,
                                 {SqlParam::Text(ToUtf8(t.plate)), SqlParam::Text(ToUtf8(t.imageFile)),
                                  SqlParam::Text(ToUtf8(t.laneName)), SqlParam::Int(t.placeId), time,
                                  SqlParam::Int(alarmCode), time, time, time});
    if (!ok) {
        PlatformBeep(1500, 250);
        connected = 0;
    }
    return ok;
}

bool TransitWriter::InsertAlarm(int placeId, const wxString& plate, int alarmCode, const wxString& imageFile,
                                const wxString& laneName, int laneId)
{
    if (!connected) return false;
    // Date is this machine's clock at the time of the call, in whole seconds, not the time of the
    // transit, which is not passed in.
    const bool ok = conn.Execute(
        "INSERT INTO Alarms (IDPlace, Plate, Date, Type, Ack, Speed, SpeedLimit, IPMachine, ImageFile, ToPrint, "
        "Lane, IDLane) VALUES (?, ?, ?, ?, 0, 0, 0, '127.0.0.1', ?, 1, ?, ?)",
        kStatementTimeout,
        {SqlParam::Int(placeId), SqlParam::Text(ToUtf8(plate)),
         SqlParam::Timestamp(ToSqlTimestamp(wxDateTime::Now(), false)), SqlParam::Int(alarmCode),
         SqlParam::Text(ToUtf8(imageFile)), SqlParam::Text(ToUtf8(laneName)), SqlParam::Int(laneId)});
    if (!ok) connected = 0;
    return ok;
}

bool TransitWriter::InsertAlarm(int placeId, const wxString& plate, int alarmCode, const wxString& imageFile)
{
    if (!connected) return false;
    // Binds the first five values of the longer form in the same order, so a change to these
    // columns concerns both.
    const bool ok = conn.Execute(
        "INSERT INTO Alarms (IDPlace, Plate, Date, Type, Ack, Speed, SpeedLimit, IPMachine, ImageFile, ToPrint) "
        "VALUES (?, ?, ?, ?, 0, 0, 0, '127.0.0.1', ?, 1)",
        kStatementTimeout,
        {SqlParam::Int(placeId), SqlParam::Text(ToUtf8(plate)),
         SqlParam::Timestamp(ToSqlTimestamp(wxDateTime::Now(), false)), SqlParam::Int(alarmCode),
         SqlParam::Text(ToUtf8(imageFile))});
    if (!ok) connected = 0;
    return ok;
}

bool TransitWriter::InsertImage(const TransitImageRow& r)
{
    if (!connected) return false;
    // QueryImages finds the row again by Plate and TimeImg, orders by PosImage and sorts the path
    // into one of its lists by SceneImg.
    const bool ok = conn.Execute(
        "INSERT INTO Images (ImgPath, Plate, TimeOCR, TimeImg, DTimeRed, DTimeYellow, IDSite, PosImage, SceneImg) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
        kStatementTimeout,
        {SqlParam::Text(ToUtf8(r.imagePath)), SqlParam::Text(ToUtf8(r.plate)),
         SqlParam::Timestamp(ToSqlTimestamp(r.readTime)), SqlParam::Timestamp(ToSqlTimestamp(r.imageTime)),
         SqlParam::Int(r.redDelta), SqlParam::Int(r.yellowDelta), SqlParam::Int(r.siteId), SqlParam::Int(r.position),
         SqlParam::Int(r.sceneFlag)});
    if (!ok) {
        PlatformBeep(1500, 250);
        connected = 0;
    }
    return ok;
}

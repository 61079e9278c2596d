// The transit writer's operations for the remote mirror: the site server's pending
// transits copied to a remote server with their alarms, marked and removed, and the
// remote plate list mirrored into the site server's Platelist.
#include "Utf8Text.h"
#include "SqlTime.h"
#include "TransitWriter.h"
#include "platform/Beep.h"

namespace {

// Local to this file through the unnamed namespace, so it does not clash with the constant of the
// same name in TransitWriter.cpp.
constexpr int kStatementTimeout = 2500;

std::string Utf8(const wxString& s) { return ToUtf8(s); }

wxString TrimmedText(const std::string& text) { return wxString::FromUTF8(text).Trim(true); }

SqlParam TextOrNull(const std::optional<std::string>& text)
{
    // An empty text stays an empty text; only nullopt becomes NULL.
    return text ? SqlParam::Text(*text) : SqlParam::Null(SqlParam::Kind::Text);
}

// A time as the server printed it, or NULL when there was none or it cannot be read.
SqlParam TimeOrNull(const std::optional<std::string>& text)
{
    wxDateTime t;
    // A text naming 30 February, for example, fails to parse and is written as NULL.
    if (text && ParseSqlDateTime(*text, t)) return SqlParam::Timestamp(ToSqlTimestamp(t));
    return SqlParam::Null(SqlParam::Kind::Timestamp);
}

bool ReadOptionalText(ODBCQuery& q, int column, std::optional<std::string>& out)
{
    std::string text;
    bool isNull = false;
    if (!q.GetText(column, text, &isNull)) return false;
    // NULL is kept apart from an empty text, so that TextOrNull can write it back as NULL.
    if (isNull)
        out.reset();
    else
        out = std::move(text);
    return true;
}

} // namespace

void TransitWriter::ReadPendingServerTransits()
{
    if (!connected) return;
    serverTransits.clear();
    ODBCQuery q(conn);
    q.AllocStatement();
    if (!q.Execute("SELECT ID, PlateOCR, ImageFile, TransitLane, TransitPlace, TransitTime, Alarm, RadarVelocity, "
                   "SpeedLimit, TrafficLightStatus, IPMachine, Note FROM Transits WHERE Syncro = ? ORDER BY ID",
                   {SqlParam::Int(0)})) {
        connected = 0;
        return;
    }
    while (!q.IsEOF()) {
        ServerTransit t;
        std::string plate, image, lane, time, machine, note;
        // An unreadable column ends the reading. The rows before it stay in serverTransits, and
        // the caller gets no sign other than the shorter list; the remaining rows keep Syncro 0.
        if (!q.GetInt(0, &t.id) || !q.GetText(1, plate) || !q.GetText(2, image) || !q.GetText(3, lane) ||
            !q.GetInt(4, &t.siteId) || !q.GetText(5, time) || !q.GetInt(6, &t.alarm) ||
            !q.GetInt(7, &t.radarVelocity) || !q.GetInt(8, &t.speedLimit) || !q.GetInt(9, &t.trafficLightStatus) ||
            !q.GetText(10, machine) || !q.GetText(11, note)) {
            return;
        }
        t.plate = TrimmedText(plate);
        t.imageFile = TrimmedText(image);
        t.lane = TrimmedText(lane);
        t.machineAddress = TrimmedText(machine);
        // Not trimmed, so a note of a single blank stays as it is.
        t.note = wxString::FromUTF8(note);
        // Copies are made to the second.
        if (ParseSqlDateTime(time, t.transitTime)) {
            t.transitTime.SetMillisecond(0);
            // A row whose time cannot be read is left out and keeps its Syncro 0.
            serverTransits.push_back(t);
        }
        // False before the end of the rows means that the fetch failed; at the end the loop
        // condition stops the reading.
        if (!q.MoveNext() && !q.IsEOF()) return;
    }
}

bool TransitWriter::CopyAlarm(const ServerTransit& t, const wxString& remoteImagePath)
{
    if (!connected) return false;
    // Date is the transit's own time, unlike InsertAlarm, which takes the current one. A failure
    // here makes CopyTransit roll back the transit row too.
    const bool ok = conn.Execute(
        "INSERT INTO Alarms (IDPlace, Plate, Date, Type, Ack, Speed, SpeedLimit, IPMachine, ImageFile, ToPrint) "
        "VALUES (?, ?, ?, ?, 0, 0, 0, ?, ?, 1)",
        kStatementTimeout,
        {SqlParam::Int(t.siteId), SqlParam::Text(Utf8(t.plate)),
         SqlParam::Timestamp(ToSqlTimestamp(t.transitTime, false)), SqlParam::Int(t.alarm),
         SqlParam::Text(Utf8(t.machineAddress)), SqlParam::Text(Utf8(remoteImagePath))});
    if (!ok) connected = 0;
    return ok;
}

bool TransitWriter::CopyTransit(const ServerTransit& t, const wxString& remoteImagePath)
{
    if (!connected) return false;
    // From here on the statements form one transaction that lasts until Commit or Rollback. If the
    // mode cannot be changed, nothing is written.
    if (!conn.SetAutoCommit(false)) {
        PlatformBeep(1500, 250);
        connected = 0;
        return false;
    }
    // Inside the transaction: a transit whose earlier copy committed but whose answer was
    // lost is found here and not written twice.
    const int found = FindTransit(t.siteId, t.lane, t.plate, t.transitTime);
    // -1 (look-up failed) leads to the rollback, 1 (already there) to a commit with nothing
    // written, 0 to the insert below.
    bool ok = found >= 0;
    if (found == 0) {
        const SqlParam time = SqlParam::Timestamp(ToSqlTimestamp(t.transitTime, false));
        // Syncro is 1 in the copy, so the new row does not itself count as pending in the database
        // that receives it.
        ok = conn.Execute(
            "INSERT INTO Transits (IDLocal, PlateOCR, ImageFile, TransitLane, TransitPlace, TransitTime, Alarm, "
            "RadarTime, RadarVelocity, SpeedLimit, TrafficLightStatus, IPMachine, Syncro, Note) "
            "VALUES (-1, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 1, ' ')",
            kStatementTimeout,
            {SqlParam::Text(Utf8(t.plate)), SqlParam::Text(Utf8(remoteImagePath)), SqlParam::Text(Utf8(t.lane)),
             SqlParam::Int(t.siteId), time, SqlParam::Int(t.alarm), time, SqlParam::Int(t.radarVelocity),
             SqlParam::Int(t.speedLimit), SqlParam::Int(t.trafficLightStatus),
             SqlParam::Text(Utf8(t.machineAddress))});
        // Alarm code 0 means no alarm, and the transit is then committed alone.
        if (ok && t.alarm > 0) ok = CopyAlarm(t, remoteImagePath);
    }
    if (ok) ok = conn.Commit();
    // Must come before auto-commit is switched on again: in ODBC that switch commits an open
    // transaction, which would keep a transit without its alarm. A failed Commit takes this path
    // as well.
    if (!ok) conn.Rollback();
    conn.SetAutoCommit(true);
    if (!ok) {
        PlatformBeep(1500, 250);
        connected = 0;
    }
    return ok;
}

bool TransitWriter::MarkCopied(int id)
{
    if (!connected) return false;
    // Call this only after CopyTransit has returned true. A marked row is no longer picked up by
    // ReadPendingServerTransits, and DeleteCopiedTransits removes it. If the marking fails after a
    // good copy, the next attempt finds the transit through FindTransit and writes no second one.
    const bool ok = conn.Execute("UPDATE Transits SET Syncro = 1 WHERE ID = ?", kStatementTimeout, {SqlParam::Int(id)});
    if (!ok) connected = 0;
    return ok;
}

bool TransitWriter::DeleteCopiedTransits()
{
    if (!connected) return false;
    // Takes every row with Syncro 1, whatever its site or age. CopyTransit writes its copies with
    // that value, so on the link that received them this would delete the copies.
    const bool ok = conn.Execute("DELETE FROM Transits WHERE (SYNCRO=1)", kStatementTimeout);
    if (!ok) connected = 0;
    return ok;
}

bool TransitWriter::DeleteAlarms()
{
    if (!connected) return false;
    // Without a condition: the whole table is emptied, acknowledged alarms or not.
    const bool ok = conn.Execute("DELETE FROM Alarms", kStatementTimeout);
    if (!ok) connected = 0;
    return ok;
}

bool TransitWriter::ReadServerPlateList()
{
    // Cleared before the connected test, so that a failed call leaves no list of an earlier one.
    serverPlateList.clear();
    if (!connected) return false;
    ODBCQuery q(conn);
    q.AllocStatement();
    if (!q.Execute("SELECT ID, Plate, AuthorizationStart, AuthorizationStop, Blacklist, IDBadge, Name, Surname, "
                   "Address, Description FROM Platelist ORDER BY ID")) {
        return false;
    }
    while (!q.IsEOF()) {
        ServerPlateEntry e;
        // After a false result the list may hold just the first rows, so an entry missing from it
        // is no proof that the server lacks it.
        if (!q.GetInt(0, &e.id) || !ReadOptionalText(q, 1, e.plate) || !ReadOptionalText(q, 2, e.start) ||
            !ReadOptionalText(q, 3, e.stop) || !q.GetInt(4, &e.blacklist) || !q.GetInt(5, &e.badge, &e.badgeNull) ||
            !ReadOptionalText(q, 6, e.name) || !ReadOptionalText(q, 7, e.surname) ||
            !ReadOptionalText(q, 8, e.address) || !ReadOptionalText(q, 9, e.description)) {
            return false;
        }
        serverPlateList.push_back(std::move(e));
        if (!q.MoveNext() && !q.IsEOF()) return false;
    }
    return true;
}

namespace {
// The nine values in the column order shared by InsertPlate and UpdatePlate; a change of order has
// to be made in both statements. The entry's own ID is not among them.
SqlParams PlateValues(const ServerPlateEntry& e)
{
    return {TextOrNull(e.plate),
            TextOrNull(e.name),
            TextOrNull(e.surname),
            TextOrNull(e.address),
            TimeOrNull(e.start),
            TimeOrNull(e.stop),
            SqlParam::Int(e.blacklist),
            TextOrNull(e.description),
            e.badgeNull ? SqlParam::Null(SqlParam::Kind::Int) : SqlParam::Int(e.badge)};
}
} // namespace

bool TransitWriter::InsertPlate(const ServerPlateEntry& e)
{
    if (!connected) return false;
    // No ID is written, so the new row does not take over the ID of the entry it was copied from.
    const bool ok = conn.Execute("INSERT INTO Platelist (Plate, Name, Surname, Address, AuthorizationStart, "
                                 "AuthorizationStop, Blacklist, Description, IDBadge) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
                                 kStatementTimeout, PlateValues(e));
    if (!ok) connected = 0;
    return ok;
}

bool TransitWriter::UpdatePlate(int id, const ServerPlateEntry& e)
{
    if (!connected) return false;
    SqlParams params = PlateValues(e);
    // Added last because "ID = ?" is the tenth question mark. This is the ID of the row to
    // overwrite, which need not equal e.id. All nine other columns are replaced, with NULL where
    // the entry has none.
    params.push_back(SqlParam::Int(id));
    const bool ok = conn.Execute("UPDATE Platelist SET Plate = ?, Name = ?, Surname = ?, Address = ?, "
                                 "AuthorizationStart = ?, AuthorizationStop = ?, Blacklist = ?, Description = ?, "
                                 "IDBadge = ? WHERE ID = ?",
                                 kStatementTimeout, params);
    if (!ok) connected = 0;
    return ok;
}

bool TransitWriter::DeletePlate(int id)
{
    if (!connected) return false;
    // The ID is the one in the table of this link, as in UpdatePlate.
    const bool ok = conn.Execute("DELETE FROM Platelist WHERE ID = ?", kStatementTimeout, {SqlParam::Int(id)});
    if (!ok) connected = 0;
    return ok;
}

// The transit writer's operations for the local uplink: upload of journalled transits,
// the plate list read of the mirror, and the retention of old rows.
#include <cstdio>

#include "Utf8Text.h"
#include "SqlTime.h"
#include "TransitWriter.h"
#include "platform/Beep.h"

namespace {

// The unit is seconds: ODBCConnection::Execute sets it as the query time-out, so an insert or a
// delete may run for about 41 minutes, while the ODBCQuery reads are held to 60 s.
constexpr int kStatementTimeout = 2500;

std::string Utf8(const wxString& s) { return ToUtf8(s); }

// Only trailing blanks go; leading ones stay part of the text.
wxString TrimmedText(const std::string& text) { return wxString::FromUTF8(text).Trim(true); }

} // namespace

// Three answers: 1 when at least one stored row has this place, lane, plate and second, 0 when
// none has, -1 when the question could not be put. A time of 10:15:30 matches a row stored at
// 10:15:30.457 but not one at 10:15:31.
int TransitWriter::FindTransit(int placeId, const wxString& lane, const wxString& plate, const wxDateTime& time)
{
    if (!connected) return -1;
    // Without a valid time there is nothing to compare, so the transit counts as not found and
    // UploadTransit inserts it with NULL times.
    if (!time.IsValid()) return 0;
    // The journal keeps whole seconds, the store's own insert milliseconds: one second.
    const SqlTimestamp from = ToSqlTimestamp(time, false);
    wxDateTime next = time;
    // Cleared before the second is added, so that the upper bound lies on a full second:
    // 10:15:30.400 gives 10:15:31, not 10:15:31.400.
    next.SetMillisecond(0);
    next += wxTimeSpan::Seconds(1);
    ODBCQuery q(conn);
    q.AllocStatement();
    if (!q.Execute("SELECT ID FROM Transits WHERE TransitPlace = ? AND TransitTime >= ? AND TransitTime < ? "
                   "AND TransitLane = ? AND PlateOCR = ?",
                   {SqlParam::Int(placeId), SqlParam::Timestamp(from),
                    SqlParam::Timestamp(ToSqlTimestamp(next, false)), SqlParam::Text(Utf8(lane)),
                    SqlParam::Text(Utf8(plate))})) {
        // A failed query counts as a lost link: with the flag at 0 the methods here return at once
        // until it is set again.
        connected = 0;
        return -1;
    }
    return q.IsEOF() ? 0 : 1;
}

// True means the row is in the table, put there now or by an earlier call, so a timed transit can
// be sent again after an unclear outcome without a second row.
bool TransitWriter::UploadTransit(const PendingTransit& t)
{
    if (!connected) return false;
    const int found = FindTransit(t.siteId, t.laneName, t.plate, t.transitTime);
    if (found == 1) return true;
    // The answer -1 from FindTransit skips the insert and falls through to the beep and the
    // cleared flag, as a failed insert does.
    bool ok = found == 0;
    if (ok) {
        // Bound twice below, for TransitTime and for RadarTime. The NULL still carries its kind,
        // because BindParams must declare a type for it.
        const SqlParam time = t.transitTime.IsValid() ? SqlParam::Timestamp(ToSqlTimestamp(t.transitTime, false))
                                                      : SqlParam::Null(SqlParam::Kind::Timestamp);
        // IDLocal is the literal -1; the other fifteen columns take the parameters strictly in the
        // order of the column list. Syncro starts at 0, below any positive awaitedBelow, so the
        // retention holds the new row until that value rises.
        ok = conn.Execute(
            "INSERT INTO Transits (IDLocal, PlateOCR, ImageFile, TransitLane, TransitPlace, TransitTime, Alarm, "
            "RadarTime, RadarVelocity, SpeedLimit, TrafficLightStatus, IPMachine, Syncro, Note, IDCountry, ISOCountry) "
            "VALUES (-1, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
            kStatementTimeout,
            {SqlParam::Text(Utf8(t.plate)), SqlParam::Text(Utf8(t.imageFile)), SqlParam::Text(Utf8(t.laneName)),
             SqlParam::Int(t.siteId), time, SqlParam::Int(t.alarm), time, SqlParam::Int(t.radarVelocity),
             SqlParam::Int(t.speedLimit), SqlParam::Int(t.trafficLightStatus),
             SqlParam::Text(Utf8(t.machineAddress)), SqlParam::Int(0), SqlParam::Text(Utf8(t.note)),
             SqlParam::Int(t.countryId), SqlParam::Text(Utf8(t.isoCountry))});
    }
    if (!ok) {
        PlatformBeep(1500, 250);
        connected = 0;
    }
    return ok;
}

// The old list is dropped first and refilled row by row, so after a false return it can be empty
// or partial: use it only after true. Unlike the upload, a failure here leaves `connected` as it
// is.
bool TransitWriter::ReadPlateList()
{
    plateList.clear();
    if (!connected) return false;
    ODBCQuery q(conn);
    q.AllocStatement();
    if (!q.Execute("SELECT ID, Plate, AuthorizationStart, AuthorizationStop, Blacklist, IDBadge FROM Platelist "
                   "ORDER BY ID")) {
        return false;
    }
    while (!q.IsEOF()) {
        PlateEntry e;
        std::string plate, start, stop;
        bool startNull = false, stopNull = false;
        // The columns are read in ascending order, which many ODBC drivers demand. A NULL number
        // is no failure: GetInt delivers it as 0.
        if (!q.GetInt(0, &e.id) || !q.GetText(1, plate) || !q.GetText(2, start, &startNull) ||
            !q.GetText(3, stop, &stopNull) || !q.GetInt(4, &e.blacklist) || !q.GetInt(5, &e.cardId)) {
            return false;
        }
        e.plate = TrimmedText(plate);
        // A NULL or unreadable time stays invalid: the copy gets NULL, not a made-up time.
        if (!startNull) ParseSqlDateTime(start, e.start);
        if (!stopNull) ParseSqlDateTime(stop, e.stop);
        plateList.push_back(e);
        if (!q.MoveNext() && !q.IsEOF()) return false;
    }
    return true;
}

namespace {

// The shared shape of the two retention steps: the files of the old rows, then the rows.
// `keep` narrows the rows further (with its own parameters after the cut-off and site).
bool DeleteOldRows(TransitWriter& w, const char* table, const char* pathColumn, const char* timeColumn,
                   const char* siteColumn, bool announceRows, const wxDateTime& cutOff, int siteId,
                   const std::string& keep, const SqlParams& keepParams, const TransitWriter::RemoveFile& removeFile)
{
    if (!w.connected) return false;
    // One condition serves both the SELECT and the DELETE, so the two cannot drift apart. Table
    // and column names cannot be bound as parameters and are joined in as text; the callers here
    // pass literals.
    const std::string where =
        std::string(" FROM ") + table + " WHERE " + timeColumn + " < ? AND " + siteColumn + " = ?" + keep;
    SqlParams params = {SqlParam::Timestamp(ToSqlTimestamp(cutOff, false)), SqlParam::Int(siteId)};
    params.insert(params.end(), keepParams.begin(), keepParams.end());
    const std::string select = std::string("SELECT ") + pathColumn + where;
    printf("Query: %s\n", select.c_str());
    {
        // The inner block ends the query before the DELETE: its destructor frees the statement and
        // with it the open cursor on the same connection.
        ODBCQuery q(w.conn);
        q.AllocStatement();
        if (!q.Execute(select, params)) {
            printf("Errore query\n");
        } else {
            while (!q.IsEOF()) {
                if (announceRows) printf("Rilevata immagine\n");
                std::string path;
                bool isNull = false;
                if (!q.GetText(0, path, &isNull)) {
                    if (announceRows) printf("Errore get img\n");
                    return false;
                }
                const std::string trimmed = Utf8(TrimmedText(path));
                printf("Cancello immagine %s\n", trimmed.c_str());
                // Files go before the rows that name them; if the DELETE then fails, the paths are
                // still in the table for the next run. An empty removeFile leaves the files alone.
                if (!isNull && !trimmed.empty() && removeFile) removeFile(trimmed);
                if (!q.MoveNext() && !q.IsEOF()) {
                    if (announceRows) printf("Errore get img\n");
                    return false;
                }
            }
        }
    }
    const std::string remove = std::string("DELETE") + where;
    printf("Query: %s\n", remove.c_str());
    fflush(stdout);
    if (!w.conn.Execute(remove, kStatementTimeout, params)) {
        printf("Errore query\n");
        fflush(stdout);
        PlatformBeep(1500, 250);
        w.connected = 0;
        return false;
    }
    return true;
}

} // namespace

// With awaitedBelow 2, old rows with Syncro 0 or 1 stay, and those with 2 or more or NULL go. Zero
// or less turns the hold off, and age and site alone decide.
bool TransitWriter::DeleteOldTransits(const wxDateTime& cutOff, int siteId, int awaitedBelow,
                                      const RemoveFile& removeFile)
{
    // A row not yet delivered stays, with its picture; a NULL Syncro is never delivered.
    const bool hold = awaitedBelow > 0;
    return DeleteOldRows(*this, "Transits", "ImageFile", "TransitTime", "TransitPlace", true, cutOff, siteId,
                         hold ? " AND (Syncro IS NULL OR Syncro >= ?)" : "",
                         hold ? SqlParams{SqlParam::Int(awaitedBelow)} : SqlParams{}, removeFile);
}

bool TransitWriter::DeleteOldImages(const wxDateTime& cutOff, int siteId, int awaitedBelow,
                                    const RemoveFile& removeFile)
{
    // The images of a transit still to be delivered are delivered with it.
    const bool hold = awaitedBelow > 0;
    // The extra parameters follow the cut-off and the site, so the bound order is cutOff, siteId,
    // siteId, awaitedBelow. A NULL Syncro fails the comparison and holds no image.
    return DeleteOldRows(*this, "Images", "ImgPath", "TimeOCR", "IDSite", false, cutOff, siteId,
                         hold ? " AND NOT EXISTS (SELECT 1 FROM Transits t WHERE t.TransitPlace = ? "
                                "AND t.PlateOCR = Images.Plate AND t.TransitTime = Images.TimeOCR AND t.Syncro < ?)"
                              : "",
                         hold ? SqlParams{SqlParam::Int(siteId), SqlParam::Int(awaitedBelow)} : SqlParams{},
                         removeFile);
}

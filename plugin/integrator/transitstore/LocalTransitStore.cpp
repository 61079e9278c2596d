/*
 * Keeps transits and plate lists in one SQLite file, opened anew by each operation, so that an
 * object carries just the path and its options between calls. Insert writes a batch of transits
 * and returns their row IDs, which MarkSent later takes to set SYNCRO to 1. Those two let SQLite
 * exceptions through to the caller, while EnsureFile and CheckPlateList print them and return
 * false or 0.
 */
#include "LocalTransitStore.h"

#include <cstdio>

#include "PlateCondition.h"
#include "SqlTime.h"
#include "Utf8Text.h"
#include "platform/CppSQLite3.h"
#include "platform/Paths.h"

namespace {

// The eleven placeholders are filled by position, so the values in Insert must keep this column
// order. SYNCROSOCKET starts as a fixed 0 and takes no value.
const char kInsert[] =
    "INSERT INTO TRANSITS (PLATE, IMGFILE, STAMP, PLACEID, LANEID, LANENAME, DIRECTION, SYNCRO, ALARM, "
    "SYNCROSOCKET, IDCOUNTRY, ISOCOUNTRY) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, 0, ?, ?)";

// Nine placeholders: the same columns without the two country ones at the end.
const char kInsertWithoutCountry[] =
    "INSERT INTO TRANSITS (PLATE, IMGFILE, STAMP, PLACEID, LANEID, LANENAME, DIRECTION, SYNCRO, ALARM, "
    "SYNCROSOCKET) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, 0)";

} // namespace

bool ParseLocalStamp(const std::string& text, wxDateTime& t)
{
    std::string s = text;
    // Turns "2024-05-06 07.08.09" into "2024-05-06 07:08:09": positions 13 and 16 are the
    // separators of the time. Text of another shape goes to the parser unchanged.
    if (s.size() >= 19 && s[13] == '.' && s[16] == '.') s[13] = s[16] = ':';
    return ParseSqlDateTime(s, t);
}

std::string FormatLocalStamp(const wxDateTime& t, bool dotted)
{
    // A transit without a valid time is thus stored with an empty STAMP rather than refused.
    if (!t.IsValid()) return std::string();
    return ToUtf8(t.Format(dotted ? "%Y-%m-%d %H.%M.%S" : "%Y-%m-%d %H:%M:%S", wxDateTime::Local));
}

LocalTransitStore::LocalTransitStore(const std::string& folder, int busyTimeoutMs)
    : path_(JoinPath(folder, kFileName)), busyTimeoutMs_(busyTimeoutMs) {}

const char* LocalTransitStore::InsertStatement() { return kInsert; }

// IF NOT EXISTS lets this run when just one of the tables is missing, without touching the other.
void LocalTransitStore::CreateTables(CppSQLite3DB& db)
{
    db.execDML("CREATE TABLE IF NOT EXISTS TRANSITS (ID INTEGER PRIMARY KEY AUTOINCREMENT, PLATE TEXT, "
               "IMGFILE TEXT, STAMP TEXT, PLACEID INTEGER, LANEID INTEGER, LANENAME TEXT, DIRECTION INTEGER, "
               "SYNCRO INTEGER, ALARM INTEGER, SYNCROSOCKET INTEGER, IDCOUNTRY INTEGER, ISOCOUNTRY TEXT)");
    db.execDML("CREATE TABLE IF NOT EXISTS PLATELIST (ID INTEGER PRIMARY KEY AUTOINCREMENT, PLATE TEXT, "
               "START TEXT, STOP TEXT, BLACKLIST INTEGER, CARDID INTEGER, OWNERNAME TEXT, NOTE TEXT)");
}

bool LocalTransitStore::EnsureFile() const
{
    try {
        CppSQLite3DB db;
        db.setBusyTimeout(busyTimeoutMs_);
        db.open(path_, true);
        if (!db.tableExists("TRANSITS") || !db.tableExists("PLATELIST")) CreateTables(db);
        return true;
    } catch (const CppSQLite3Exception& e) {
        fprintf(stderr, "Local transit store %s not ready: %s\n", path_.c_str(), e.errorMessage());
        return false;
    }
}

// Returns 0 when no row matches, and also when the file is missing or SQLite fails. Otherwise it
// is 1 for a match in force and 2 for one that has expired or has no readable STOP.
int LocalTransitStore::CheckPlateList(const wxString& plate, int list, int tolerance) const
{
    try {
        if (!FileExists(path_)) {
            fprintf(stderr, "Local plate list not checked: %s missing\n", path_.c_str());
            return 0;
        }
        CppSQLite3DB db;
        db.setBusyTimeout(busyTimeoutMs_);
        db.open(path_, false);
        CppSQLite3Values values = {CppSQLite3Value::Int(list)};
        std::string sql = "SELECT ID, PLATE, START, STOP FROM PLATELIST WHERE BLACKLIST = ?";
        const std::vector<std::string> patterns = PlateLikePatterns(plate, tolerance);
        // Without patterns the plate must match exactly. Two patterns give "(PLATE LIKE ? ESCAPE
        // '!' OR PLATE LIKE ? ESCAPE '!')", and their values follow the list number in the same
        // order.
        if (patterns.empty()) {
            sql += " AND PLATE = ?";
            values.push_back(CppSQLite3Value::Text(ToUtf8(plate)));
        } else {
            sql += " AND (";
            for (size_t i = 0; i < patterns.size(); ++i) {
                sql += i ? " OR PLATE LIKE ? ESCAPE '!'" : "PLATE LIKE ? ESCAPE '!'";
                values.push_back(CppSQLite3Value::Text(patterns[i]));
            }
            sql += ")";
        }
        // When several rows match, the one with the lowest ID decides.
        CppSQLite3Query q = db.execQuery(sql + " ORDER BY ID", values);
        if (q.eof()) return 0;
        // For the blacklist a match is enough; its STOP is not looked at.
        if (list == 1) return 1;
        wxDateTime stop;
        if (q.fieldIsNull(3)) return 2;
        const std::string stopText = q.getStringField(3);
        if (!(colonStopOnly_ ? ParseSqlDateTime(stopText, stop) : ParseLocalStamp(stopText, stop))) return 2;
        wxDateTime now = wxDateTime::Now();
        now.SetMillisecond(0);
        // STOP itself no longer counts as valid: with 10:00:00 the result is 1 up to 09:59:59 and
        // 2 from 10:00:00 on.
        return now.IsEarlierThan(stop) ? 1 : 2;
    } catch (const CppSQLite3Exception& e) {
        fprintf(stderr, "Local plate list not checked: %s\n", e.errorMessage());
        return 0;
    }
}

// One transaction for all rows: an exception means that none was stored and no IDs are returned,
// so the caller can offer the whole batch again without making duplicates.
std::vector<std::int64_t> LocalTransitStore::Insert(const std::vector<LocalTransitRow>& rows) const
{
    std::vector<std::int64_t> ids;
    if (rows.empty()) return ids;
    CppSQLite3DB db;
    db.setBusyTimeout(busyTimeoutMs_);
    db.open(path_, true);
    if (!db.tableExists("TRANSITS") || !db.tableExists("PLATELIST")) CreateTables(db);
    db.inTransaction([&] {
        for (const LocalTransitRow& r : rows) {
            const TransitRecord& t = r.transit;
            CppSQLite3Values values = {CppSQLite3Value::Text(ToUtf8(t.plate)),
                                       CppSQLite3Value::Text(ToUtf8(t.imageFile)),
                                       CppSQLite3Value::Text(FormatLocalStamp(t.transitTime, dottedStamp_)),
                                       CppSQLite3Value::Int(t.placeId),
                                       CppSQLite3Value::Int(r.laneId),
                                       CppSQLite3Value::Text(ToUtf8(t.laneName)),
                                       CppSQLite3Value::Int(t.direction),
                                       CppSQLite3Value::Int(r.syncro),
                                       CppSQLite3Value::Int(r.alarm)};
            // The same flag picks the statement below; the two must agree, or the number of values
            // would not fit its placeholders.
            if (countryColumns_) {
                values.push_back(CppSQLite3Value::Int(t.countryId));
                values.push_back(CppSQLite3Value::Text(ToUtf8(t.isoCountry)));
            }
            db.execDML(countryColumns_ ? kInsert : kInsertWithoutCountry, values);
            // Read straight after its own insert, as the next one replaces it.
            ids.push_back(db.lastRowId());
        }
    });
    return ids;
}

// An ID without a row changes nothing and raises no error.
void LocalTransitStore::MarkSent(const std::vector<std::int64_t>& ids) const
{
    if (ids.empty()) return;
    CppSQLite3DB db;
    db.setBusyTimeout(busyTimeoutMs_);
    db.open(path_, false);
    db.inTransaction([&] {
        for (std::int64_t id : ids) db.execDML("UPDATE TRANSITS SET SYNCRO=1 WHERE ID=?", {CppSQLite3Value::Int(id)});
    });
}

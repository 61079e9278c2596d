/*
 * Reads transits and their images from the site database through ODBC and marks transits as
 * served. Connect has to succeed before the loads and the update do any work. The loaders append
 * records to the caller's list, and LoadImages then finds the images of one record by its plate
 * and transit time. MarkTransitsServed sets Syncro to 2, which takes those rows out of what
 * LoadPendingTransits selects. A statement that fails to execute clears connected_, so later loads
 * and updates return early until Connect succeeds again.
 */
#include "TransitDatabase.h"

#include <algorithm>
#include <cstdio>

#include "TransitTimes.h"
#include "platform/Beep.h"

namespace {
// Column buffers: longer values are cut to fit, as the site's clients expect.
const int kShortText = 512;
const int kPathText = 1000;
const int kLongText = 1024;

// Only these ASCII characters are removed, so a multi-byte UTF-8 character at the end stays whole.
void StripTrailingSpace(std::string& s)
{
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n' ||
                          s.back() == '\v' || s.back() == '\f'))
        s.pop_back();
}

bool ReadText(ODBCQuery& q, int column, int bufferSize, std::string& out)
{
    std::vector<char> buf(static_cast<size_t>(bufferSize));
    if (!q.GetString(column, buf.data(), bufferSize)) return false;
    out.assign(buf.data());
    StripTrailingSpace(out);
    return true;
}

// False means that the column could not be fetched. A text that does not parse still gives true,
// so the record is kept with an invalid time.
bool ReadTime(ODBCQuery& q, int column, wxDateTime& out)
{
    std::string text;
    if (!ReadText(q, column, kShortText, text)) return false;
    ParseDatabaseTime(text, out);   // NULL or unreadable: stays invalid
    return true;
}

// t must be valid, which both callers check first. wxDateTime counts months from 0, so March is 2
// there and 3 in the result.
SqlTimestamp ToTimestamp(const wxDateTime& t, bool withMillis)
{
    SqlTimestamp ts;
    const wxDateTime::Tm tm = t.GetTm();
    ts.year = tm.year;
    ts.month = static_cast<int>(tm.mon) + 1;
    ts.day = tm.mday;
    ts.hour = tm.hour;
    ts.minute = tm.min;
    ts.second = tm.sec;
    ts.millisecond = withMillis ? tm.msec : 0;
    return ts;
}

const char* kTransitColumns =
    "SELECT ID, PlateOCR, ImageFile, TransitPlace, TransitTime, RedTime, YellowTime, Town, Address, "
    "TransitLane FROM Transits WHERE ";
}

TransitDatabase::~TransitDatabase() { Disconnect(); }

int TransitDatabase::Connect(const std::string& connectionString, const std::string& databaseName)
{
    connection_.AllocHandles();
    connected_ = 0;
    databaseName_ = databaseName;
    connection_.SetConnectionTimeout(5);
    if (connection_.DriverConnect(connectionString)) {
        connected_ = 1;
        return 1;
    }
    PlatformBeep(1550, 250);
    connection_.FreeHandles();
    std::fprintf(stderr, "Cannot connect\n");
    return 0;
}

void TransitDatabase::Disconnect()
{
    connection_.Disconnect();
    connected_ = 0;
}

// condition goes into the SQL as it stands, so it must be fixed text with one ? for each entry of
// params. Rows are appended; list is not cleared first.
int TransitDatabase::LoadTransits(std::vector<TransitRecord>& list, const std::string& condition,
                                  const SqlParams& params)
{
    if (!connected_) {
        std::fprintf(stderr, "NOT CONNECTED\n");
        return 0;
    }
    const std::string sql = kTransitColumns + condition + " ORDER BY ID ASC";
    std::fprintf(stderr, "RICAVO TRANSITI\nQUERY:%s\n", sql.c_str());
    ODBCQuery q(connection_);
    q.AllocStatement();
    if (!q.Execute(sql, params)) {
        std::fprintf(stderr, "Errore query\n");
        connected_ = 0;
        return 0;
    }
    int idMax = 0;
    for (; !q.IsEOF(); q.MoveNext()) {
        TransitRecord t;
        if (!q.GetInt(0, &t.id)) return 0;
        if (t.id > idMax) idMax = t.id;
        // Column numbers count from 0 in the order of kTransitColumns, so a change to that list
        // has to be made here too.
        if (!ReadText(q, 1, kShortText, t.plate) || !ReadText(q, 2, kPathText, t.imageFile) ||
            !q.GetInt(3, &t.placeId) || !ReadTime(q, 4, t.transitTime) || !ReadTime(q, 5, t.redTime) ||
            !ReadTime(q, 6, t.yellowTime) || !ReadText(q, 7, kLongText, t.town) ||
            !ReadText(q, 8, kLongText, t.address) || !ReadText(q, 9, kShortText, t.lane))
            return 0;
        list.push_back(std::move(t));
    }
    return idMax;
}

int TransitDatabase::LoadPendingTransits(std::vector<TransitRecord>& list)
{
    return LoadTransits(list, "Syncro < 2", {});
}

int TransitDatabase::LoadTransitsInRange(std::vector<TransitRecord>& list, const wxDateTime& from,
                                         const wxDateTime& to)
{
    // ToTimestamp needs valid times, so an unusable bound becomes a condition that no row meets,
    // and the result is 0.
    if (!from.IsValid() || !to.IsValid()) return LoadTransits(list, "1 = 0", {});
    return LoadTransits(list, "TransitTime >= ? AND TransitTime <= ?",
                        {SqlParam::Timestamp(ToTimestamp(from, false)), SqlParam::Timestamp(ToTimestamp(to, false))});
}

// The time comparison keeps milliseconds, unlike the range query: a row stamped 08:07:06.045 would
// not equal 08:07:06.000. A second call for the same transit appends its images again.
void TransitDatabase::LoadImages(TransitRecord& transit)
{
    if (!connected_ || !transit.transitTime.IsValid()) return;
    // RTRIM: a padded CHAR column compares like SQL Server's "=" on both servers.
    const std::string sql =
        "SELECT ID, ImgPath, Plate, TimeOCR, TimeImg, DTimeRed, DTimeYellow, IDSite, PosImage, SceneImg "
        "FROM Images WHERE RTRIM(Plate) = ? AND TimeOCR = ? ORDER BY PosImage ASC";
    ODBCQuery q(connection_);
    q.AllocStatement();
    if (!q.Execute(sql, {SqlParam::Text(transit.plate), SqlParam::Timestamp(ToTimestamp(transit.transitTime, true))})) {
        connected_ = 0;
        return;
    }
    for (; !q.IsEOF(); q.MoveNext()) {
        TransitImage image;
        int id = 0;
        if (!q.GetInt(0, &id) || !ReadText(q, 1, kPathText, image.path) || !ReadText(q, 2, kShortText, image.plate) ||
            !ReadTime(q, 3, image.ocrTime) || !ReadTime(q, 4, image.imageTime) || !q.GetInt(5, &image.redDelta) ||
            !q.GetInt(6, &image.yellowDelta) || !q.GetInt(7, &image.siteId) || !q.GetInt(8, &image.position) ||
            !q.GetInt(9, &image.sceneFlag))
            return;
        (image.sceneFlag != 0 ? transit.sceneImages : transit.ocrImages).push_back(std::move(image));
    }
}

// The IDs go out in batches of at most 200, so 450 of them give updates of 200, 200 and 50. If one
// fails the result is 0, although earlier batches have already been executed. When connected, an
// empty list runs no statement and returns 1.
int TransitDatabase::MarkTransitsServed(const std::vector<int>& ids)
{
    if (!connected_) {
        std::fprintf(stderr, "NOT CONNECTED\n");
        return 0;
    }
    // Bounded lists of bound IDs: both servers take a few hundred parameters at once.
    const size_t chunk = 200;
    for (size_t start = 0; start < ids.size(); start += chunk) {
        const size_t n = std::min(chunk, ids.size() - start);
        std::string sql = "UPDATE Transits SET Syncro = 2 WHERE ID IN (";
        SqlParams params;
        for (size_t i = 0; i < n; ++i) {
            sql += i ? ", ?" : "?";
            params.push_back(SqlParam::Int(ids[start + i]));
        }
        sql += ")";
        if (start == 0) std::fprintf(stderr, "AGGIORNO TRANSITI\nQUERY:%s\n", sql.c_str());
        if (!connection_.Execute(sql, 2500, params)) {
            std::printf("Errore update\n");
            std::fflush(stdout);
            connected_ = 0;
            return 0;
        }
    }
    return 1;
}

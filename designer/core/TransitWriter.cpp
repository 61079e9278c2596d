/*
 * Builds a site's ODBC connection string and looks up the stored image paths of one plate read.
 * Connect must succeed first: while connected is 0, QueryImages only clears its output lists and
 * returns 0. A failed query resets that flag, so another Connect is needed before the next
 * look-up. Text goes to the ODBC layer as UTF-8.
 */
#include "TransitWriter.h"

#include "ConnectionString.h"
#include "platform/Beep.h"

namespace {

std::string Utf8(const wxString& s)
{
    const wxScopedCharBuffer b = s.utf8_str();
    return std::string(b.data(), b.length());
}

// Whole seconds, as the stored look-up always worked.
SqlTimestamp ToTimestamp(const wxDateTime& t)
{
    const wxDateTime::Tm tm = t.GetTm(wxDateTime::Local);
    SqlTimestamp ts;
    ts.year = tm.year;
    // wxDateTime counts months from January = 0, the SQL timestamp from 1: March is 2 there and 3
    // here.
    ts.month = static_cast<int>(tm.mon) + 1;
    ts.day = tm.mday;
    ts.hour = tm.hour;
    ts.minute = tm.min;
    ts.second = tm.sec;
    return ts;
}

} // namespace

wxString BuildSiteConnectionString(const SiteSettings& site)
{
    // The port joins the server name before quoting, so both stay inside one attribute value.
    const std::string s = "Driver={SQL Server};Server=" + OdbcAttributeValue(Utf8(site.dbServer) + ",1433") +
                          ";Trusted_Connection=no;Database=" + OdbcAttributeValue(Utf8(site.dbName)) +
                          ";Uid=" + OdbcAttributeValue(Utf8(site.dbUser)) +
                          ";Pwd=" + OdbcAttributeValue(Utf8(site.dbPassword)) + ";";
    return wxString::FromUTF8(s.data(), s.size());
}

TransitWriter::~TransitWriter()
{
    try {
        conn.Disconnect();
    } catch (const ODBCException&) {
        // Already logged; a destructor must not throw.
    }
}

int TransitWriter::Connect(const wxString& connectionString)
{
    conn.AllocHandles();
    // Cleared before the attempt, so a failed reconnect does not leave the flag of an earlier
    // success.
    connected = 0;
    conn.SetConnectionTimeout(5);
    if (!conn.DriverConnect(Utf8(connectionString))) {
        PlatformBeep(1550, 250);
        conn.FreeHandles();
        return 0;
    }
    connected = 1;
    return 1;
}

int TransitWriter::QueryImages(const wxString& plate, const wxDateTime& time, wxArrayString& plateImages,
                               wxArrayString& sceneImages)
{
    plateImages.Clear();
    sceneImages.Clear();
    if (!connected || !time.IsValid()) return 0;

    // The margin is applied before ToTimestamp drops the milliseconds: a read at 12:00:30.700
    // searches from 12:00:20 to 12:00:40.
    const wxTimeSpan margin = wxTimeSpan::Milliseconds(10000);
    // The order must match the three ? marks: plate, lower bound, upper bound.
    const SqlParams params = {
        SqlParam::Text(Utf8(plate)),
        SqlParam::Timestamp(ToTimestamp(time - margin)),
        SqlParam::Timestamp(ToTimestamp(time + margin)),
    };
    ODBCQuery q(conn);
    q.AllocStatement();
    if (!q.Execute("SELECT ID, ImgPath, Plate, TimeOCR, TimeImg, DTimeRed, DTimeYellow, IDSite, PosImage, SceneImg "
                   "FROM Images WHERE Plate = ? AND TimeImg >= ? AND TimeImg <= ? ORDER BY PosImage",
                   params)) {
        // A failed statement counts as a lost connection, whereas an unreadable column further
        // down ends the look-up but leaves the flag set.
        connected = 0;
        q.FreeStatement();
        return 0;
    }
    int rows = 0;
    while (!q.IsEOF()) {
        int id = 0, dRed = 0, dYellow = 0, site = 0, pos = 0, scene = 0;
        char path[1000], text[512];
        bool ok = q.GetInt(0, &id) && q.GetString(1, path, sizeof path);
        const wxString imgPath = wxString::FromUTF8(path).Trim(true);
        // Plate and both times are read into the same buffer and dropped; only the path and the
        // scene flag decide the result.
        ok = ok && q.GetString(2, text, sizeof text) && q.GetString(3, text, sizeof text) &&
             q.GetString(4, text, sizeof text) && q.GetInt(5, &dRed) && q.GetInt(6, &dYellow) &&
             q.GetInt(7, &site) && q.GetInt(8, &pos) && q.GetInt(9, &scene);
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
    return rows > 0 ? 1 : 0;
}

/*
 * Looks a plate up in an SQLite file, either for its standing on one list or for its badge and
 * owner. Both queries open the file anew and share PlateCondition, which extends the SQL text and
 * the bound values together. When several rows match, the one with the lowest ID decides. A
 * database error is printed and then treated like a plate that was not found.
 */
#include "PlateList.h"

#include <cstdio>
#include <ctime>
#include <vector>

#include <wx/string.h>

#include "PlateCondition.h"
#include "TaggedText.h"
#include "platform/CppSQLite3.h"

namespace taskhook {

namespace {

// " PLATE = ?" or the LIKE patterns of the tolerance; the values to bind are appended.
std::string PlateCondition(const std::string& plate, int tolerance, CppSQLite3Values& values)
{
    // Values must be appended in the order of their question marks. Two patterns give one equality
    // and two LIKE terms, with three values. The outer brackets keep the ORs together when the
    // caller puts an AND in front.
    const std::vector<std::string> patterns = PlateLikePatterns(wxString::FromUTF8(plate.c_str()), tolerance);
    values.push_back(CppSQLite3Value::Text(plate));
    std::string sql = "(PLATE = ?";
    for (const std::string& p : patterns) {
        sql += " OR PLATE LIKE ? ESCAPE '!'";
        values.push_back(CppSQLite3Value::Text(p));
    }
    return sql + ")";
}

} // namespace

// A tolerance of 8 is kept, while 9 or more falls back to 0.
int EffectiveTolerance(int tolerance) { return tolerance > 8 ? 0 : tolerance; }

bool ParseStop(const std::string& text, long long& epochSeconds)
{
    // A dot anywhere in the text selects the form "12.35.19" for the time; otherwise colons are
    // expected.
    const bool dots = text.find('.') != std::string::npos;
    int y, mo, d, h, mi, s;
    char tail;
    const char* form = dots ? "%4d-%2d-%2d %2d.%2d.%2d%c" : "%4d-%2d-%2d %2d:%2d:%2d%c";
    // The final %c catches anything after the seconds: "2024-06-15 12:35:19x" fills seven values
    // and is refused, and a date without a time fills only three.
    if (std::sscanf(text.c_str(), form, &y, &mo, &d, &h, &mi, &s, &tail) != 6) return false;
    if (mo < 1 || mo > 12 || d < 1 || d > 31 || h < 0 || h > 23 || mi < 0 || mi > 59 || s < 0 || s > 60) return false;
    std::tm tm{};
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_min = mi;
    tm.tm_sec = s;
    // The text is local time, and -1 leaves it to mktime to find out whether summer time applies.
    tm.tm_isdst = -1;
    const time_t t = mktime(&tm);
    if (t == static_cast<time_t>(-1)) return false;
    epochSeconds = static_cast<long long>(t);
    return true;
}

// Returns 0 for no match or an unreadable list, 1 for a match, and 2 for a match on a list other
// than 1 whose stop time has passed, is missing or cannot be parsed.
int PlateList::Check(const std::string& plate, int list, int tolerance) const
{
    try {
        CppSQLite3DB db;
        db.setBusyTimeout(busyMs_);
        db.open(file_, false);
        // The list number comes first because its question mark stands before those that
        // PlateCondition adds.
        CppSQLite3Values values = {CppSQLite3Value::Int(list)};
        const std::string sql = "SELECT ID, PLATE, START, STOP FROM PLATELIST WHERE BLACKLIST = ? AND " +
                                PlateCondition(plate, EffectiveTolerance(tolerance), values) + " ORDER BY ID";
        CppSQLite3Query q = db.execQuery(sql, values);
        if (q.eof()) return 0;
        if (list == 1) return 1;
        long long stop = 0;
        if (q.fieldIsNull(3) || !ParseStop(q.getStringField(3), stop)) return 2;
        // The stop second itself already counts as expired.
        return static_cast<long long>(time(nullptr)) >= stop ? 2 : 1;
    } catch (const CppSQLite3Exception& e) {
        printf("PLATE LIST NOT READ: %s\n", e.errorMessage());
        return 0;
    }
}

// Has no condition on the list, so entries of either kind can supply the badge. The owner is left
// untouched when no row matches.
bool PlateList::LookUpBadge(const std::string& plate, int tolerance, Owner& owner) const
{
    try {
        CppSQLite3DB db;
        db.setBusyTimeout(busyMs_);
        db.open(file_, false);
        CppSQLite3Values values;
        const std::string sql = "SELECT CARDID, OWNERNAME, NOTE FROM PLATELIST WHERE " +
                                PlateCondition(plate, EffectiveTolerance(tolerance), values) + " ORDER BY ID";
        printf("CHECK CARDID: %s\n", sql.c_str());
        CppSQLite3Query q = db.execQuery(sql, values);
        if (q.eof()) return false;
        // A null card number becomes badge 0.
        owner.badge = q.fieldIsNull(0) ? 0 : ParseLeadingInt(wxString::FromUTF8(q.getStringField(0).c_str()));
        owner.name = q.getStringField(1);
        owner.note = q.getStringField(2);
        return true;
    } catch (const CppSQLite3Exception& e) {
        printf("BADGE NOT READ: %s\n", e.errorMessage());
        return false;
    }
}

} // namespace taskhook

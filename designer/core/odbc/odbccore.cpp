/*
 * Runs SQL through ODBC for two classes that share BindAndExecute, which converts text to UTF-16
 * and binds the parameters. ODBCConnection owns the environment and connection handles and runs
 * each statement without results on a handle of its own. ODBCQuery owns one statement and reads
 * its rows forward. It copies the connection handle when constructed, so it must be created after
 * AllocHandles and be gone before Disconnect. The order is AllocHandles, DriverConnect, then for a
 * query AllocStatement, Execute, column reads and MoveNext.
 */
#include "odbccore.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <new>

#include <wx/log.h>

#include "Utf16.h"

// ToSqlW and ReadWide copy unit by unit between the two types and count bytes by SQLWCHAR; another
// width would garble text and lengths.
static_assert(sizeof(SQLWCHAR) == sizeof(char16_t), "unixODBC must use 16-bit SQLWCHAR");

// A macro, so that file and line are those of the place that throws.
#define THROW_ODBC() throw ODBCException(__FILE__, __LINE__)

namespace {

// SQL_SUCCESS_WITH_INFO is a success with a warning, such as cut data. SQL_NO_DATA is not covered;
// callers that accept it test for it themselves.
bool Succeeded(SQLRETURN rc) { return rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO; }

std::basic_string<SQLWCHAR> ToSqlW(const std::string& utf8)
{
    const std::u16string u = Utf8ToUtf16(utf8);
    return std::basic_string<SQLWCHAR>(u.begin(), u.end());
}

// Storage of the bound values; it must outlive the execution of the statement.
struct BoundValue {
    SQLINTEGER intValue = 0;
    std::basic_string<SQLWCHAR> text;
    SQL_TIMESTAMP_STRUCT ts{};
    // Read by the driver at execution: the length in bytes, or SQL_NULL_DATA for a NULL.
    SQLLEN indicator = 0;
};

// The driver keeps pointers into each BoundValue, so the elements must not move while more are
// added. A deque guarantees that on emplace_back; a vector would reallocate and leave earlier
// bindings dangling. Parameters are numbered from 1 in list order, matching the ? marks.
bool BindParams(SQLHSTMT hstmt, const SqlParams& params, std::deque<BoundValue>& store)
{
    SQLUSMALLINT number = 1;
    for (const SqlParam& p : params) {
        BoundValue& v = store.emplace_back();
        SQLRETURN rc = SQL_ERROR;
        if (p.isNull()) {
            v.indicator = SQL_NULL_DATA;
            switch (p.kind()) {
            case SqlParam::Kind::Int:
                rc = SQLBindParameter(hstmt, number, SQL_PARAM_INPUT, SQL_C_LONG, SQL_INTEGER, 0, 0, &v.intValue, 0,
                                      &v.indicator);
                break;
            case SqlParam::Kind::Text:
                // Gives the driver a real buffer to point at; the indicator already says NULL, so
                // its content does not count.
                v.text.assign(1, SQLWCHAR{0});
                rc = SQLBindParameter(hstmt, number, SQL_PARAM_INPUT, SQL_C_WCHAR, SQL_WVARCHAR, 1, 0, v.text.data(), 0,
                                      &v.indicator);
                break;
            case SqlParam::Kind::Timestamp:
                rc = SQLBindParameter(hstmt, number, SQL_PARAM_INPUT, SQL_C_TYPE_TIMESTAMP, SQL_TYPE_TIMESTAMP, 23, 3,
                                      &v.ts, sizeof(v.ts), &v.indicator);
                break;
            }
            if (!Succeeded(rc)) return false;
            ++number;
            continue;
        }
        switch (p.kind()) {
        case SqlParam::Kind::Int:
            v.intValue = p.intValue();
            v.indicator = 0;
            rc = SQLBindParameter(hstmt, number, SQL_PARAM_INPUT, SQL_C_LONG, SQL_INTEGER, 0, 0,
                                  &v.intValue, 0, &v.indicator);
            break;
        case SqlParam::Kind::Text: {
            v.text = ToSqlW(p.textValue());
            // An empty text would declare a column size of 0, which drivers may refuse. The size
            // becomes 1 while the indicator stays 0 bytes, so the value still arrives empty.
            const SQLULEN chars = std::max<SQLULEN>(1, v.text.size());
            // Past 4000 characters SQL Server wants the long type.
            const SQLSMALLINT sqlType = chars > 4000 ? SQL_WLONGVARCHAR : SQL_WVARCHAR;
            // Bytes, not characters: "abc" gives 6.
            v.indicator = static_cast<SQLLEN>(v.text.size() * sizeof(SQLWCHAR));
            rc = SQLBindParameter(hstmt, number, SQL_PARAM_INPUT, SQL_C_WCHAR, sqlType, chars, 0,
                                  const_cast<SQLWCHAR*>(v.text.c_str()), v.indicator, &v.indicator);
            break;
        }
        case SqlParam::Kind::Timestamp: {
            const SqlTimestamp& t = p.timestampValue();
            v.ts.year = static_cast<SQLSMALLINT>(t.year);
            v.ts.month = static_cast<SQLUSMALLINT>(t.month);
            v.ts.day = static_cast<SQLUSMALLINT>(t.day);
            v.ts.hour = static_cast<SQLUSMALLINT>(t.hour);
            v.ts.minute = static_cast<SQLUSMALLINT>(t.minute);
            v.ts.second = static_cast<SQLUSMALLINT>(t.second);
            // ODBC counts the fraction in nanoseconds: 250 ms become 250000000.
            v.ts.fraction = static_cast<SQLUINTEGER>(t.millisecond) * 1000000u;
            v.indicator = sizeof(v.ts);
            // 23 characters with 3 fraction digits: the precision of a datetime column.
            rc = SQLBindParameter(hstmt, number, SQL_PARAM_INPUT, SQL_C_TYPE_TIMESTAMP, SQL_TYPE_TIMESTAMP,
                                  23, 3, &v.ts, sizeof(v.ts), &v.indicator);
            break;
        }
        }
        if (!Succeeded(rc)) return false;
        ++number;
    }
    return true;
}

// Binds the parameters and runs the statement. A searched UPDATE or DELETE that
// touches no row answers SQL_NO_DATA: the statement still ran.
bool BindAndExecute(SQLHSTMT hstmt, const std::string& statement, const SqlParams& params)
{
    // Lives until the statement has run, because binding stored only addresses. They are stale
    // after the return, so a handle that is used again must reset its parameters first.
    std::deque<BoundValue> store;
    if (!BindParams(hstmt, params, store)) return false;
    std::basic_string<SQLWCHAR> text = ToSqlW(statement);
    const SQLRETURN rc = SQLExecDirectW(hstmt, text.data(), SQL_NTS);
    return Succeeded(rc) || rc == SQL_NO_DATA;
}

} // namespace

// ---------------------------------------------------------------- SqlParam

SqlParam SqlParam::Int(int value)
{
    SqlParam p;
    p.kind_ = Kind::Int;
    p.int_ = value;
    return p;
}

SqlParam SqlParam::Text(const std::string& utf8)
{
    SqlParam p;
    p.kind_ = Kind::Text;
    p.text_ = utf8;
    return p;
}

SqlParam SqlParam::Timestamp(const SqlTimestamp& value)
{
    SqlParam p;
    p.kind_ = Kind::Timestamp;
    p.ts_ = value;
    return p;
}

SqlParam SqlParam::Null(Kind kind)
{
    SqlParam p;
    p.kind_ = kind;
    p.null_ = true;
    return p;
}

// ---------------------------------------------------------------- ODBCException

ODBCException::ODBCException(const char* file, int line)
{
    wxLogger(wxLOG_Warning, file, line, "ODBCException", wxLOG_COMPONENT).Log("errore");
}

// ---------------------------------------------------------------- ODBCConnection

ODBCConnection::~ODBCConnection()
{
    // Nothing may be left holding a server session or handles.
    if (hdbc != SQL_NULL_HDBC) {
        // A connection handle that is still connected cannot be freed, so the session ends first.
        if (connected) SQLDisconnect(hdbc);
        SQLFreeHandle(SQL_HANDLE_DBC, hdbc);
    }
    // Comes last: an environment cannot be freed while a connection handle hangs on it.
    if (henv != SQL_NULL_HENV) SQLFreeHandle(SQL_HANDLE_ENV, henv);
}

// Call it only when no handles are held, since both members are overwritten without being freed. A
// failed allocation shows later, as DriverConnect refuses a null connection handle.
void ODBCConnection::AllocHandles()
{
    henv = SQL_NULL_HENV;
    hdbc = SQL_NULL_HDBC;
    SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &henv);
    // The version must be declared before a connection handle can be allocated from the
    // environment.
    SQLSetEnvAttr(henv, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLAllocHandle(SQL_HANDLE_DBC, henv, &hdbc);
}

// The connection must already be closed, or never opened, as after a failed DriverConnect;
// Disconnect calls this once the session has ended.
void ODBCConnection::FreeHandles()
{
    if (hdbc == SQL_NULL_HDBC || henv == SQL_NULL_HENV) return;
    SQLFreeHandle(SQL_HANDLE_DBC, hdbc);
    SQLFreeHandle(SQL_HANDLE_ENV, henv);
    hdbc = SQL_NULL_HDBC;
    henv = SQL_NULL_HENV;
}

// The value is remembered even without a handle, but DriverConnect puts both time-outs at 10 s, so
// another value has to be set after connecting.
void ODBCConnection::SetConnectionTimeout(int seconds)
{
    if (hdbc != SQL_NULL_HDBC) {
        SQLSetConnectAttrW(hdbc, SQL_ATTR_CONNECTION_TIMEOUT,
                           reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(seconds)), 0);
    }
    connectionTimeout = seconds;
}

// A failure leaves the handles allocated: the caller may try again or must release them with
// FreeHandles.
bool ODBCConnection::DriverConnect(const std::string& connectionString)
{
    loginTimeout = connectionTimeout = 10;
    if (hdbc == SQL_NULL_HDBC) {
        connected = 0;
        return false;
    }
    SQLSetConnectAttrW(hdbc, SQL_ATTR_CONNECTION_TIMEOUT, reinterpret_cast<SQLPOINTER>(SQLULEN{10}), 0);
    // The login time-out works only if set before the connect call.
    SQLSetConnectAttrW(hdbc, SQL_ATTR_LOGIN_TIMEOUT, reinterpret_cast<SQLPOINTER>(SQLULEN{10}), 0);
    std::basic_string<SQLWCHAR> in = ToSqlW(connectionString);
    SQLWCHAR out[256];
    SQLSMALLINT outLen = 0;
    const SQLRETURN rc = SQLDriverConnectW(hdbc, nullptr, in.data(), SQL_NTS, out, 256, &outLen,
                                           SQL_DRIVER_NOPROMPT);
    // The completed string may hold the password: wipe it.
    std::fill(std::begin(out), std::end(out), SQLWCHAR{0});
    // The converted input holds the same password; the caller's own string is not touched.
    std::fill(in.begin(), in.end(), SQLWCHAR{0});
    connected = Succeeded(rc) ? 1 : 0;
    return connected != 0;
}

// RowCount() belongs to this call only after a true return: without a statement handle the method
// leaves early and the former count stays.
bool ODBCConnection::Execute(const std::string& statement, int timeoutSeconds, const SqlParams& params)
{
    SQLHSTMT hstmt = SQL_NULL_HSTMT;
    if (hdbc == SQL_NULL_HDBC || !Succeeded(SQLAllocHandle(SQL_HANDLE_STMT, hdbc, &hstmt))) return false;
    SQLSetStmtAttrW(hstmt, SQL_ATTR_QUERY_TIMEOUT,
                    reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(static_cast<unsigned>(timeoutSeconds))), 0);
    const bool ok = BindAndExecute(hstmt, statement, params);
    rowCount = 0;
    // The count belongs to the statement handle, so it is fetched before that is freed.
    SQLRowCount(hstmt, &rowCount);
    SQLFreeHandle(SQL_HANDLE_STMT, hstmt);
    return ok;
}

// The flag is cleared even without handles, and FreeHandles leaves both null, so a second call
// does nothing more. A later connection needs AllocHandles again.
void ODBCConnection::Disconnect()
{
    try {
        connected = 0;
        if (hdbc != SQL_NULL_HDBC) {
            SQLDisconnect(hdbc);
            FreeHandles();
        }
    } catch (...) {
        THROW_ODBC();
    }
}

// ---------------------------------------------------------------- ODBCQuery

ODBCQuery::ODBCQuery(const ODBCConnection& connection) : hdbc(connection.Hdbc()) {}

ODBCQuery::~ODBCQuery() { FreeStatement(); }

// May be called repeatedly, as the former statement is freed first. A failure is not reported here
// but by Execute, which returns false on a null handle.
void ODBCQuery::AllocStatement()
{
    FreeStatement();
    if (hdbc == SQL_NULL_HDBC || !Succeeded(SQLAllocHandle(SQL_HANDLE_STMT, hdbc, &hstmt))) {
        hstmt = SQL_NULL_HSTMT;
    }
}

// True with IsEOF() false means a current row; true with IsEOF() true means no rows. Check the
// result first, since a statement that failed to run leaves isEOF at 0.
bool ODBCQuery::Execute(const std::string& statement, const SqlParams& params)
{
    isEOF = isBOF = 0;
    rowCount = 0;
    if (hstmt == SQL_NULL_HSTMT) return false;
    // A statement handle may run several statements one after the other.
    SQLFreeStmt(hstmt, SQL_CLOSE);
    // The bindings of the former run point into a store that no longer exists, so they must go
    // before new ones are made.
    SQLFreeStmt(hstmt, SQL_RESET_PARAMS);
    SQLSetStmtAttrW(hstmt, SQL_ATTR_QUERY_TIMEOUT, reinterpret_cast<SQLPOINTER>(SQLULEN{60}), 0);
    if (!BindAndExecute(hstmt, statement, params)) return false;
    SQLRowCount(hstmt, &rowCount);
    SQLSMALLINT columns = 0;
    // An INSERT, for instance, has no columns and opens no cursor, so a fetch would be an error.
    if (!Succeeded(SQLNumResultCols(hstmt, &columns)) || columns == 0) {
        isEOF = isBOF = 1;
        return true;
    }
    const SQLRETURN rc = SQLFetch(hstmt);
    if (rc == SQL_NO_DATA) {
        isEOF = isBOF = 1;
        return true;
    }
    if (!Succeeded(rc)) {
        // No current row: the reader must not take this for a row.
        isEOF = 1;
        return false;
    }
    return true;
}

// True only when a new row is current. A fetch error sets isEOF as well, so a loop on IsEOF() ends
// instead of reading the same row again.
bool ODBCQuery::MoveNext()
{
    if (hstmt == SQL_NULL_HSTMT) {
        isEOF = 1;
        return false;
    }
    const SQLRETURN rc = SQLFetchScroll(hstmt, SQL_FETCH_NEXT, 0);
    isEOF = (rc == SQL_NO_DATA) ? 1 : 0;
    isBOF = 0;
    if (!Succeeded(rc) && rc != SQL_NO_DATA) isEOF = 1;
    return Succeeded(rc);
}

int ODBCQuery::GetColumnSize(int column)
{
    if (hstmt == SQL_NULL_HSTMT) return 0;
    SQLSMALLINT type = 0, digits = 0, nullable = 0, nameLen = 0;
    SQLULEN size = 0;
    // ODBC counts columns from 1, this class from 0.
    if (!Succeeded(SQLDescribeColW(hstmt, static_cast<SQLUSMALLINT>(column + 1), nullptr, 0, &nameLen, &type,
                                   &size, &digits, &nullable))) {
        return 0;
    }
    return static_cast<int>(size);
}

bool ODBCQuery::ReadWide(int column, std::u16string& text, bool& isNull)
{
    text.clear();
    isNull = false;
    if (hstmt == SQL_NULL_HSTMT || column < 0) return false;
    // The column size is no guide (0 for varchar(max)): read in chunks until the end.
    SQLWCHAR chunk[1024];
    constexpr SQLLEN kChunkBytes = sizeof(chunk);
    constexpr SQLLEN kChunkChars = kChunkBytes / sizeof(SQLWCHAR) - 1;
    // Each call continues where the last one stopped. A chunk carries at most 1023 characters
    // because the driver adds a terminator: a text of 2500 arrives as 1023, 1023 and 454.
    for (bool first = true;; first = false) {
        SQLLEN indicator = 0;
        const SQLRETURN rc = SQLGetData(hstmt, static_cast<SQLUSMALLINT>(column + 1), SQL_C_WCHAR, chunk,
                                        kChunkBytes, &indicator);
        // On the first pass nothing was left to read in this column, which is a failure; later it
        // only marks the end of a text already collected.
        if (rc == SQL_NO_DATA) return !first;
        if (!Succeeded(rc)) return false;
        if (indicator == SQL_NULL_DATA) {
            isNull = true;
            return true;
        }
        // The warning code alone does not prove a cut, so the indicator must also be unknown or
        // exceed the 2046 bytes that fit.
        const bool more = rc == SQL_SUCCESS_WITH_INFO &&
                          (indicator == SQL_NO_TOTAL || indicator > kChunkChars * SQLLEN{sizeof(SQLWCHAR)});
        const SQLLEN chars = more ? kChunkChars : std::min<SQLLEN>(indicator / SQLLEN{sizeof(SQLWCHAR)}, kChunkChars);
        text.append(chunk, chunk + chars);
        if (!more) return true;
    }
}

bool ODBCQuery::GetText(int column, std::string& text, bool* isNull)
{
    try {
        // The chunks are joined as UTF-16 and converted once, so a surrogate pair split between
        // two chunks stays whole.
        std::u16string wide;
        bool null = false;
        const bool ok = ReadWide(column, wide, null);
        text = Utf16ToUtf8(wide);
        if (isNull) *isNull = null;
        // On failure the text is still overwritten, with whatever was read until then.
        return ok;
    } catch (const ODBCException&) {
        // Passed on as it is, because constructing another ODBCException would log a second
        // warning.
        throw;
    } catch (...) {
        THROW_ODBC();
    }
}

bool ODBCQuery::GetString(int column, char* buffer, int bufferSize, bool* isNull)
{
    // Even an empty text needs one byte for the terminator.
    if (!buffer || bufferSize <= 0) THROW_ODBC();
    try {
        std::string text;
        const bool ok = GetText(column, text, isNull);
        // With a 6-byte buffer the limit is 5: four ASCII letters and a two-byte letter give only
        // the four letters. The cut is not reported; the result tells only whether the column was
        // read.
        const std::size_t n = Utf8PrefixLength(text, static_cast<std::size_t>(bufferSize - 1));
        std::memcpy(buffer, text.data(), n);
        buffer[n] = '\0';
        return ok;
    } catch (const ODBCException&) {
        throw;
    } catch (...) {
        THROW_ODBC();
    }
}

bool ODBCQuery::GetInt(int column, int* value, bool* isNull)
{
    if (!value) THROW_ODBC();
    *value = 0;
    if (isNull) *isNull = false;
    if (hstmt == SQL_NULL_HSTMT || column < 0) return false;
    // The driver fills a local, so the caller's value stays 0 when the read fails. A NULL also
    // gives 0 but returns true, and only isNull tells it from a real 0.
    SQLINTEGER v = 0;
    SQLLEN indicator = 0;
    const SQLRETURN rc = SQLGetData(hstmt, static_cast<SQLUSMALLINT>(column + 1), SQL_C_LONG, &v, sizeof(v),
                                    &indicator);
    if (!Succeeded(rc)) return false;
    if (indicator == SQL_NULL_DATA) {
        if (isNull) *isNull = true;
        return true;
    }
    *value = static_cast<int>(v);
    return true;
}

void ODBCQuery::FreeStatement()
{
    if (hstmt != SQL_NULL_HSTMT) {
        SQLFreeHandle(SQL_HANDLE_STMT, hstmt);
        // Makes a repeated call harmless, as the destructor and AllocStatement both come through
        // here.
        hstmt = SQL_NULL_HSTMT;
    }
}

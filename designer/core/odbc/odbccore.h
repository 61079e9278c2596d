#pragma once
// Thin wrapper over the ODBC 3 API (unixODBC here). Text crosses this interface as
// UTF-8 std::string; the wrapper talks to the driver through the wide functions only.
// Outside values reach a statement only as bound parameters (SqlParam).
#include <exception>
#include <string>
#include <vector>

#include <sql.h>
#include <sqlext.h>

// A date-time parameter, bound as SQL_TYPE_TIMESTAMP (milliseconds kept).
struct SqlTimestamp {
    int year = 1900, month = 1, day = 1;
    int hour = 0, minute = 0, second = 0;
    int millisecond = 0;
};

// One bound input parameter of a statement.
class SqlParam {
public:
    enum class Kind { Int, Text, Timestamp };
    static SqlParam Int(int value);
    static SqlParam Text(const std::string& utf8);
    static SqlParam Timestamp(const SqlTimestamp& value);
    // SQL NULL, bound with the type of kind.
    static SqlParam Null(Kind kind);

    Kind kind() const { return kind_; }
    int intValue() const { return int_; }
    const std::string& textValue() const { return text_; }
    const SqlTimestamp& timestampValue() const { return ts_; }
    bool isNull() const { return null_; }

private:
    Kind kind_ = Kind::Int;
    bool null_ = false;
    int int_ = 0;
    std::string text_;
    SqlTimestamp ts_;
};

using SqlParams = std::vector<SqlParam>;

// Thrown when something goes wrong inside Disconnect or a column read (a bad caller
// buffer, exhausted memory). Its construction writes the warning "errore" to the wx
// log with the throwing position; it never carries a connection string.
class ODBCException : public std::exception {
public:
    ODBCException(const char* file, int line);
    const char* what() const noexcept override { return "errore"; }
};

class ODBCConnection {
public:
    ODBCConnection() = default;
    ~ODBCConnection();
    ODBCConnection(const ODBCConnection&) = delete;
    ODBCConnection& operator=(const ODBCConnection&) = delete;

    // Environment (ODBC 3) and connection handles; return codes are not examined.
    void AllocHandles();
    // Frees both handles, only when both are held.
    void FreeHandles();
    void SetConnectionTimeout(int seconds);
    // Login and connection time-outs 10 s, no prompt. True when connected.
    bool DriverConnect(const std::string& connectionString);
    // A statement without a result set; RowCount() gives the rows it affected.
    bool Execute(const std::string& statement, int timeoutSeconds, const SqlParams& params = {});
    void Disconnect();

    // Transactions: with auto-commit off, statements take effect only at Commit; Rollback
    // undoes them. False when the driver refuses (or nothing is connected).
    bool SetAutoCommit(bool on);
    bool Commit();
    bool Rollback();

    bool IsConnected() const { return connected != 0; }
    SQLLEN RowCount() const { return rowCount; }
    int LoginTimeout() const { return loginTimeout; }
    int ConnectionTimeout() const { return connectionTimeout; }
    SQLHDBC Hdbc() const { return hdbc; }
    SQLHENV Henv() const { return henv; }

private:
    SQLHDBC hdbc = SQL_NULL_HDBC;
    int loginTimeout = 5;
    int connectionTimeout = 0;
    int connected = 0;
    SQLHENV henv = SQL_NULL_HENV;
    SQLLEN rowCount = 0;
};

// One statement on a connection, read forward. Execute fetches the first row itself:
// after it, the current row is readable until MoveNext reaches the end (isEOF).
class ODBCQuery {
public:
    explicit ODBCQuery(const ODBCConnection& connection);
    ~ODBCQuery();
    ODBCQuery(const ODBCQuery&) = delete;
    ODBCQuery& operator=(const ODBCQuery&) = delete;

    void AllocStatement();
    // Query time-out 60 s. True when the statement ran (also for an empty result);
    // a statement without a result set ends at once (isEOF and isBOF set).
    bool Execute(const std::string& statement, const SqlParams& params = {});
    bool MoveNext();
    int GetColumnSize(int column);
    // Column reads, columns counted from 0. An SQL NULL gives "" or 0 and sets *isNull.
    // GetString cuts the text to bufferSize - 1 bytes (never inside a character).
    bool GetString(int column, char* buffer, int bufferSize, bool* isNull = nullptr);
    bool GetText(int column, std::string& text, bool* isNull = nullptr);
    bool GetInt(int column, int* value, bool* isNull = nullptr);
    void FreeStatement();

    bool IsEOF() const { return isEOF != 0; }
    bool IsBOF() const { return isBOF != 0; }
    SQLLEN RowCount() const { return rowCount; }

private:
    bool ReadWide(int column, std::u16string& text, bool& isNull);

    int isEOF = 0;
    int isBOF = 0;
    SQLHDBC hdbc = SQL_NULL_HDBC;
    SQLHSTMT hstmt = SQL_NULL_HSTMT;
    SQLLEN rowCount = 0;
};

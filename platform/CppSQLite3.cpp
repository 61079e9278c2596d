/*
 * Prepares SQL with bound values on one connection and runs it, either with a single step
 * (execDML) or row by row through a query object. Prepare hands a raw statement to its caller:
 * execDML finalizes it before returning, while execQuery gives it to a CppSQLite3Query, which
 * finalizes it when destroyed. Failures to prepare, bind or step are thrown as
 * CppSQLite3Exception.
 */
#include "CppSQLite3.h"

#include <sqlite3.h>
#include <utility>

CppSQLite3Exception::CppSQLite3Exception(int errorCode, std::string message)
    : code_(errorCode), message_(std::move(message)) {}

bool CppSQLite3Exception::isBusy() const
{
    // Extended codes keep the primary code in the low byte: 517 (SQLITE_BUSY_SNAPSHOT) & 0xff
    // gives 5, SQLITE_BUSY.
    const int primary = code_ & 0xff;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

CppSQLite3Value CppSQLite3Value::Int(std::int64_t v)
{
    CppSQLite3Value value;
    value.kind_ = Kind::Int;
    value.int_ = v;
    return value;
}

CppSQLite3Value CppSQLite3Value::Text(std::string utf8)
{
    CppSQLite3Value value;
    value.kind_ = Kind::Text;
    value.text_ = std::move(utf8);
    return value;
}

// ---------------------------------------------------------------- CppSQLite3Query

CppSQLite3Query::CppSQLite3Query(sqlite3* db, sqlite3_stmt* stmt, bool eof) : db_(db), stmt_(stmt), eof_(eof) {}

CppSQLite3Query::~CppSQLite3Query() { finalize(); }

// The source is left without a statement and at eof, so only one object finalizes the statement.
CppSQLite3Query::CppSQLite3Query(CppSQLite3Query&& other) noexcept
    : db_(other.db_), stmt_(std::exchange(other.stmt_, nullptr)), eof_(std::exchange(other.eof_, true)) {}

CppSQLite3Query& CppSQLite3Query::operator=(CppSQLite3Query&& other) noexcept
{
    if (this != &other) {
        finalize();
        db_ = other.db_;
        stmt_ = std::exchange(other.stmt_, nullptr);
        eof_ = std::exchange(other.eof_, true);
    }
    return *this;
}

void CppSQLite3Query::finalize()
{
    if (stmt_) sqlite3_finalize(stmt_);
    stmt_ = nullptr;
    eof_ = true;
}

void CppSQLite3Query::nextRow()
{
    // Past the end this does nothing; stepping a finished statement again would restart it.
    if (!stmt_ || eof_) return;
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return;
    eof_ = true;
    if (rc != SQLITE_DONE) {
        // Code and message are copied first, since finalize may change the connection's error
        // state.
        const int code = sqlite3_extended_errcode(db_);
        std::string message = sqlite3_errmsg(db_);
        finalize();
        throw CppSQLite3Exception(code, message);
    }
}

int CppSQLite3Query::numFields() const { return stmt_ ? sqlite3_column_count(stmt_) : 0; }

void CppSQLite3Query::CheckField(int field) const
{
    // SQLite leaves column reads without a current row or with a bad index undefined, so both
    // become exceptions here.
    if (!stmt_ || eof_) throw CppSQLite3Exception(SQLITE_MISUSE, "no current row");
    if (field < 0 || field >= sqlite3_column_count(stmt_))
        throw CppSQLite3Exception(SQLITE_RANGE, "invalid field index");
}

bool CppSQLite3Query::fieldIsNull(int field) const
{
    CheckField(field);
    return sqlite3_column_type(stmt_, field) == SQLITE_NULL;
}

std::string CppSQLite3Query::getStringField(int field, const std::string& nullValue) const
{
    if (fieldIsNull(field)) return nullValue;
    // The text call comes first because it may convert the value, and the byte count must be that
    // of the converted text. Using the count also keeps embedded zero bytes.
    const unsigned char* text = sqlite3_column_text(stmt_, field);
    const int bytes = sqlite3_column_bytes(stmt_, field);
    return text ? std::string(reinterpret_cast<const char*>(text), static_cast<size_t>(bytes)) : nullValue;
}

std::int64_t CppSQLite3Query::getInt64Field(int field, std::int64_t nullValue) const
{
    if (fieldIsNull(field)) return nullValue;
    return sqlite3_column_int64(stmt_, field);
}

int CppSQLite3Query::getIntField(int field, int nullValue) const
{
    if (fieldIsNull(field)) return nullValue;
    return sqlite3_column_int(stmt_, field);
}

// ---------------------------------------------------------------- CppSQLite3DB

CppSQLite3DB::~CppSQLite3DB() { close(); }

void CppSQLite3DB::open(const std::string& file, bool create)
{
    close();
    sqlite3* db = nullptr;
    const int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0);
    const int rc = sqlite3_open_v2(file.c_str(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        // SQLite usually returns a handle even when opening fails; it holds the message and still
        // has to be closed.
        std::string message = db ? sqlite3_errmsg(db) : "out of memory";
        const int code = db ? sqlite3_extended_errcode(db) : rc;
        if (db) sqlite3_close(db);
        throw CppSQLite3Exception(code, message + " (" + file + ")");
    }
    db_ = db;
    sqlite3_extended_result_codes(db_, 1);
    sqlite3_busy_timeout(db_, busyTimeoutMs_);
}

void CppSQLite3DB::close()
{
    // close_v2 puts off the real close while statements remain, so a query that outlives this
    // object can still finalize its own.
    if (db_) sqlite3_close_v2(db_);
    db_ = nullptr;
}

void CppSQLite3DB::setBusyTimeout(int milliseconds)
{
    // Stored as well as applied, so that a time-out set before open is used by open.
    busyTimeoutMs_ = milliseconds;
    if (db_) sqlite3_busy_timeout(db_, milliseconds);
}

void CppSQLite3DB::Throw(int code) const
{
    throw CppSQLite3Exception(db_ ? sqlite3_extended_errcode(db_) : code,
                              db_ ? sqlite3_errmsg(db_) : "database not open");
}

// The caller owns the returned statement and must finalize it. Values bind to parameters in order
// from 1; a parameter without a value stays NULL, and a value too many ends in an exception.
sqlite3_stmt* CppSQLite3DB::Prepare(const std::string& sql, const CppSQLite3Values& values)
{
    if (!db_) Throw(SQLITE_MISUSE);
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(db_, sql.c_str(), static_cast<int>(sql.size()), &stmt, nullptr);
    if (rc != SQLITE_OK) Throw(rc);
    int index = 1;
    for (const CppSQLite3Value& v : values) {
        switch (v.kind()) {
        case CppSQLite3Value::Kind::Null: rc = sqlite3_bind_null(stmt, index); break;
        case CppSQLite3Value::Kind::Int: rc = sqlite3_bind_int64(stmt, index, v.intValue()); break;
        case CppSQLite3Value::Kind::Text:
            // SQLITE_TRANSIENT makes SQLite copy the text, so the values may be gone by the time
            // later rows are read.
            rc = sqlite3_bind_text(stmt, index, v.textValue().data(), static_cast<int>(v.textValue().size()),
                                   SQLITE_TRANSIENT);
            break;
        }
        if (rc != SQLITE_OK) {
            sqlite3_finalize(stmt);
            Throw(rc);
        }
        ++index;
    }
    return stmt;
}

int CppSQLite3DB::execDML(const std::string& sql, const CppSQLite3Values& values)
{
    sqlite3_stmt* stmt = Prepare(sql, values);
    const int rc = sqlite3_step(stmt);
    if (rc != SQLITE_DONE && rc != SQLITE_ROW) {
        const int code = sqlite3_extended_errcode(db_);
        std::string message = sqlite3_errmsg(db_);
        sqlite3_finalize(stmt);
        throw CppSQLite3Exception(code, message);
    }
    sqlite3_finalize(stmt);
    return sqlite3_changes(db_);
}

CppSQLite3Query CppSQLite3DB::execQuery(const std::string& sql, const CppSQLite3Values& values)
{
    sqlite3_stmt* stmt = Prepare(sql, values);
    // The first step is taken here, so a busy or failing statement throws from execQuery and not
    // from the first read.
    const int rc = sqlite3_step(stmt);
    if (rc == SQLITE_ROW) return CppSQLite3Query(db_, stmt, false);
    if (rc == SQLITE_DONE) return CppSQLite3Query(db_, stmt, true);
    const int code = sqlite3_extended_errcode(db_);
    std::string message = sqlite3_errmsg(db_);
    sqlite3_finalize(stmt);
    throw CppSQLite3Exception(code, message);
}

std::int64_t CppSQLite3DB::lastRowId() const { return db_ ? sqlite3_last_insert_rowid(db_) : 0; }

void CppSQLite3DB::inTransaction(const std::function<void()>& work)
{
    // IMMEDIATE takes the write lock before work starts, so waiting for another writer happens
    // here. It stands outside the try because a failed BEGIN leaves nothing to roll back. Calls
    // cannot nest: SQLite rejects a BEGIN inside a transaction.
    execDML("BEGIN IMMEDIATE");
    try {
        work();
        execDML("COMMIT");
    } catch (...) {
        try {
            // A failed rollback is swallowed so that the caller gets the first error.
            execDML("ROLLBACK");
        } catch (...) {
        }
        throw;
    }
}

bool CppSQLite3DB::tableExists(const std::string& table)
{
    CppSQLite3Query q =
        execQuery("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = ?", {CppSQLite3Value::Text(table)});
    return !q.eof() && q.getIntField(0) > 0;
}

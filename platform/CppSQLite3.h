#pragma once
// Thin wrapper over the system SQLite library: open or create a file, a busy time-out,
// statements with bound int/text values, and forward reads that report NULL. Text is
// UTF-8 both ways. One object per thread; nothing here is shared between threads.
#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

class CppSQLite3Exception : public std::exception {
public:
    CppSQLite3Exception(int errorCode, std::string message);
    int errorCode() const { return code_; }
    const char* errorMessage() const { return message_.c_str(); }
    const char* what() const noexcept override { return message_.c_str(); }
    // The file stayed locked by another connection past the busy time-out.
    bool isBusy() const;

private:
    int code_;
    std::string message_;
};

// One bound value of a statement.
class CppSQLite3Value {
public:
    enum class Kind { Null, Int, Text };
    static CppSQLite3Value Null() { return CppSQLite3Value(); }
    static CppSQLite3Value Int(std::int64_t v);
    static CppSQLite3Value Text(std::string utf8);

    Kind kind() const { return kind_; }
    std::int64_t intValue() const { return int_; }
    const std::string& textValue() const { return text_; }

private:
    Kind kind_ = Kind::Null;
    std::int64_t int_ = 0;
    std::string text_;
};
using CppSQLite3Values = std::vector<CppSQLite3Value>;

// The rows of one query, read forward: after execQuery the first row (if any) is current.
class CppSQLite3Query {
public:
    CppSQLite3Query() = default;
    ~CppSQLite3Query();
    CppSQLite3Query(CppSQLite3Query&& other) noexcept;
    CppSQLite3Query& operator=(CppSQLite3Query&& other) noexcept;
    CppSQLite3Query(const CppSQLite3Query&) = delete;
    CppSQLite3Query& operator=(const CppSQLite3Query&) = delete;

    bool eof() const { return eof_; }
    void nextRow();
    int numFields() const;
    bool fieldIsNull(int field) const;
    // NULL gives nullValue.
    std::string getStringField(int field, const std::string& nullValue = "") const;
    std::int64_t getInt64Field(int field, std::int64_t nullValue = 0) const;
    int getIntField(int field, int nullValue = 0) const;
    void finalize();

private:
    friend class CppSQLite3DB;
    CppSQLite3Query(sqlite3* db, sqlite3_stmt* stmt, bool eof);
    void CheckField(int field) const;

    sqlite3* db_ = nullptr;
    sqlite3_stmt* stmt_ = nullptr;
    bool eof_ = true;
};

class CppSQLite3DB {
public:
    CppSQLite3DB() = default;
    ~CppSQLite3DB();
    CppSQLite3DB(const CppSQLite3DB&) = delete;
    CppSQLite3DB& operator=(const CppSQLite3DB&) = delete;

    // Opens the file read-write; with create, a missing file is created (empty).
    void open(const std::string& file, bool create = true);
    void close();
    bool isOpen() const { return db_ != nullptr; }
    // How long a statement waits for another connection's lock before it fails busy.
    void setBusyTimeout(int milliseconds);
    // A statement without rows; returns the rows it changed.
    int execDML(const std::string& sql, const CppSQLite3Values& values = {});
    CppSQLite3Query execQuery(const std::string& sql, const CppSQLite3Values& values = {});
    std::int64_t lastRowId() const;
    bool tableExists(const std::string& table);
    // Runs work inside BEGIN IMMEDIATE ... COMMIT; rolls back and rethrows when it throws.
    void inTransaction(const std::function<void()>& work);

private:
    sqlite3_stmt* Prepare(const std::string& sql, const CppSQLite3Values& values);
    [[noreturn]] void Throw(int code) const;

    sqlite3* db_ = nullptr;
    int busyTimeoutMs_ = 60000;
};

/*
 * Gives the suites a throwaway folder on disk, a connection to a site database, and helpers that
 * fill and read the local journal. A test creates the folder first, lets the code under test work
 * on its files, then reads the results back as plain strings and counts that compare easily. The
 * journal helpers take the path from Journal() or an open database, so they work only on a folder
 * built with its journal. The folder lives exactly as long as its object.
 */
#pragma once
// Shared by the synchronisation processors' suites: a program folder with the local
// journal, and a site database of the test services reached as SQL Server.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "LocalTransitStore.h"
#include "TestDatabase.h"
#include "odbccore.h"
#include "platform/CppSQLite3.h"

namespace synctest {

// A temporary program folder; with journal, "Dazivezi.vu" with its two tables.
class ProgramFolder {
public:
    explicit ProgramFolder(bool journal = true)
    {
        // mkdtemp writes the final name over the X characters, so this must be a writable array
        // and not a pointer to a literal.
        char tmpl[] = "/tmp/dorv_sync_XXXXXX";
        const char* p = mkdtemp(tmpl);
        // mkdtemp gives null on failure; the path is then empty, which the destructor checks
        // before it removes anything.
        path_ = p ? p : "";
        if (journal) {
            CppSQLite3DB db;
            db.open(Journal(), true);
            LocalTransitStore::CreateTables(db);
        }
    }
    ~ProgramFolder()
    {
        // With an error code remove_all reports failure there instead of throwing, which a
        // destructor must not do.
        std::error_code ec;
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    const std::string& path() const { return path_; }
    std::string Journal() const { return path_ + "/Dazivezi.vu"; }
    std::string File(const std::string& name) const { return path_ + "/" + name; }
    // Writes a small file (folders made as needed) and gives its path.
    std::string Write(const std::string& name, const std::string& content = "picture") const
    {
        const std::string p = File(name);
        std::filesystem::create_directories(std::filesystem::path(p).parent_path());
        // The temporary stream is closed at the end of this statement, so the content is on disk
        // before the path is returned.
        std::ofstream(p, std::ios::binary) << content;
        return p;
    }

private:
    std::string path_;
};

inline bool Exists(const std::string& path)
{
    struct stat st;
    // lstat looks at the link itself and not at its target, so a symlink counts as existing even
    // when it points nowhere.
    return lstat(path.c_str(), &st) == 0;
}

inline std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A site database as the processors reach it: "<host>,1433" with PGPORT, the test login.
inline std::string Server(const std::string& host = TestEnv("DORV_TEST_DB_SERVER")) { return host + ",1433"; }

class SiteDb {
public:
    explicit SiteDb(const std::string& database, const std::string& host = TestEnv("DORV_TEST_DB_SERVER"))
        : database_(database)
    {
        // The handles have to exist before the connect. Its result is kept in ok_, so a test can
        // check ok() before it runs statements.
        conn_.AllocHandles();
        ok_ = conn_.DriverConnect(TestConnectionString(host, TestEnv("DORV_TEST_DB_USER"),
                                                       TestEnv("DORV_TEST_DB_PASSWORD"), database));
    }
    bool ok() const { return ok_; }
    const std::string& name() const { return database_; }
    ODBCConnection& conn() { return conn_; }

    bool Exec(const std::string& sql, const SqlParams& params = {}) { return conn_.Execute(sql, 60, params); }
    void Clear()
    {
        // Rows go but the tables stay, so a test can start from empty tables without creating them
        // again.
        Exec("DELETE FROM Transits");
        Exec("DELETE FROM Images");
        Exec("DELETE FROM Alarms");
        Exec("DELETE FROM Platelist");
    }
    // The first column of every row, as text ("" for NULL).
    std::vector<std::string> Column(const std::string& sql, const SqlParams& params = {})
    {
        std::vector<std::string> out;
        ODBCQuery q(conn_);
        q.AllocStatement();
        if (!q.Execute(sql, params)) {
            // A failed query gives this one marker row, so a comparison with an expected list
            // fails visibly instead of looking like an empty result.
            out.push_back("<query failed>");
            return out;
        }
        while (!q.IsEOF()) {
            std::string text;
            q.GetText(0, text);
            out.push_back(text);
            q.MoveNext();
        }
        return out;
    }
    // Every row, columns joined by "|".
    std::vector<std::string> Rows(const std::string& sql, int columns, const SqlParams& params = {})
    {
        std::vector<std::string> out;
        ODBCQuery q(conn_);
        q.AllocStatement();
        if (!q.Execute(sql, params)) {
            out.push_back("<query failed>");
            return out;
        }
        while (!q.IsEOF()) {
            std::string row;
            for (int c = 0; c < columns; ++c) {
                std::string text;
                // NULL and empty text are told apart here, unlike in Column: a row of 7, NULL and
                // "" read with columns = 3 becomes "7|NULL|". A smaller number of columns than the
                // query selects leaves the rest out.
                bool isNull = false;
                q.GetText(c, text, &isNull);
                if (c) row += "|";
                row += isNull ? "NULL" : text;
            }
            out.push_back(row);
            q.MoveNext();
        }
        return out;
    }
    int Count(const std::string& sql, const SqlParams& params = {})
    {
        const std::vector<std::string> v = Column(sql, params);
        // -1 marks a result without rows, so it can't be mistaken for a count of 0.
        return v.empty() ? -1 : std::atoi(v[0].c_str());
    }

private:
    std::string database_;
    ODBCConnection conn_;
    bool ok_ = false;
};

// Rows of the journal.
inline int JournalCount(const std::string& file, const std::string& where = "1=1")
{
    CppSQLite3DB db;
    db.open(file, false);
    // The condition is pasted into the statement as SQL, so text in it needs its own quotes; the
    // default 1=1 counts every row.
    CppSQLite3Query q = db.execQuery("SELECT COUNT(*) FROM TRANSITS WHERE " + where);
    return q.getIntField(0);
}

inline void JournalExec(const std::string& file, const std::string& sql, const CppSQLite3Values& values = {})
{
    CppSQLite3DB db;
    db.open(file, false);
    db.execDML(sql, values);
}

// A journal row as the integrators' stores write it.
inline void AddJournalTransit(CppSQLite3DB& db, const std::string& plate, const std::string& stamp, int syncro = 0,
                              int place = 3, const std::string& lane = "GATE 1", const std::string& image = "")
{
    // The values are bound in the order of the question marks, not of the parameters: place and
    // lane come before syncro. Without an image, plate "AB1" gets "/img/AB1.jpg", so a row with an
    // empty picture path can't be made here.
    db.execDML("INSERT INTO TRANSITS (PLATE, IMGFILE, STAMP, PLACEID, LANEID, LANENAME, DIRECTION, SYNCRO, ALARM, "
               "SYNCROSOCKET, IDCOUNTRY, ISOCOUNTRY) VALUES (?, ?, ?, ?, 1, ?, 0, ?, 0, 0, 39, 'IT')",
               {CppSQLite3Value::Text(plate), CppSQLite3Value::Text(image.empty() ? "/img/" + plate + ".jpg" : image),
                CppSQLite3Value::Text(stamp), CppSQLite3Value::Int(place), CppSQLite3Value::Text(lane),
                CppSQLite3Value::Int(syncro)});
}

} // namespace synctest

#pragma once
// A temporary folder for a local journal, and reads of its rows.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/CppSQLite3.h"

class StoreFolder {
public:
    StoreFolder()
    {
        char tmpl[] = "/tmp/dorv_store_XXXXXX";
        const char* p = mkdtemp(tmpl);
        path_ = p ? p : "";
    }
    ~StoreFolder()
    {
        std::error_code ec;
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    const std::string& path() const { return path_; }
    std::string file() const { return path_ + "/Dazivezi.vu"; }

private:
    std::string path_;
};

struct LocalRow {
    std::string plate, imgFile, stamp, laneName, isoCountry;
    int placeId, laneId, direction, syncro, alarm, syncroSocket, idCountry;
};

inline std::vector<LocalRow> LocalRows(const std::string& file)
{
    std::vector<LocalRow> rows;
    CppSQLite3DB db;
    db.open(file, false);
    CppSQLite3Query q = db.execQuery(
        "SELECT PLATE, IMGFILE, STAMP, LANENAME, ISOCOUNTRY, PLACEID, LANEID, DIRECTION, SYNCRO, ALARM, "
        "SYNCROSOCKET, IDCOUNTRY FROM TRANSITS ORDER BY ID");
    for (; !q.eof(); q.nextRow()) {
        rows.push_back(LocalRow{q.getStringField(0), q.getStringField(1), q.getStringField(2), q.getStringField(3),
                                q.getStringField(4), q.getIntField(5), q.getIntField(6), q.getIntField(7),
                                q.getIntField(8), q.getIntField(9), q.getIntField(10), q.getIntField(11)});
    }
    return rows;
}

inline void AddLocalListRow(const std::string& file, const std::string& plate, const char* stop, int blacklist)
{
    CppSQLite3DB db;
    db.open(file, false);
    db.execDML("INSERT INTO PLATELIST (PLATE, START, STOP, BLACKLIST) VALUES (?, '2000-01-01 00:00:00', ?, ?)",
               {CppSQLite3Value::Text(plate), stop ? CppSQLite3Value::Text(stop) : CppSQLite3Value::Null(),
                CppSQLite3Value::Int(blacklist)});
}

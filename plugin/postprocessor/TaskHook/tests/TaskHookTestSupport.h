#pragma once
// A local transit store file with plate-list rows, and a program that writes the arguments
// it receives, one "[arg]" a line, into a file.
#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/CppSQLite3.h"

namespace hooktest {

struct PlateRow {
    std::string plate;
    int blacklist = 0;
    std::string stop = "2999-12-31 23:59:59";
    const char* cardId = nullptr;   // null: NULL
    const char* owner = nullptr;
    const char* note = nullptr;
};

inline CppSQLite3Value TextOrNull(const char* s)
{
    return s ? CppSQLite3Value::Text(s) : CppSQLite3Value::Null();
}

// The table as the transit store creates it.
inline void WritePlateList(const std::string& file, const std::vector<PlateRow>& rows)
{
    CppSQLite3DB db;
    db.open(file, true);
    db.execDML("CREATE TABLE IF NOT EXISTS PLATELIST (ID INTEGER PRIMARY KEY AUTOINCREMENT, PLATE TEXT, "
               "START TEXT, STOP TEXT, BLACKLIST INTEGER, CARDID INTEGER, OWNERNAME TEXT, NOTE TEXT)");
    for (const PlateRow& r : rows)
        db.execDML("INSERT INTO PLATELIST (PLATE, START, STOP, BLACKLIST, CARDID, OWNERNAME, NOTE) "
                   "VALUES (?, '2000-01-01 00:00:00', ?, ?, ?, ?, ?)",
                   {CppSQLite3Value::Text(r.plate), CppSQLite3Value::Text(r.stop), CppSQLite3Value::Int(r.blacklist),
                    TextOrNull(r.cardId), TextOrNull(r.owner), TextOrNull(r.note)});
}

inline std::string Slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void WriteFile(const std::string& path, const std::string& text, mode_t mode = 0644)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    chmod(path.c_str(), mode);
}

// A program that appends its arguments, one "[arg]" a line and a "--" line, to out.
inline void WriteArgvDumper(const std::string& path, const std::string& out)
{
    WriteFile(path, "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]\\n' \"$a\"; done >> '" + out +
                        "'\necho -- >> '" + out + "'\n", 0755);
}

} // namespace hooktest

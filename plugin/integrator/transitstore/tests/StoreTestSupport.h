/*
 * Gives tests a throwaway folder, direct SQLite access to a journal file, and journals that are
 * broken in a chosen way. The row helpers open a connection of their own for the length of one
 * call, so they see what has been committed to the file. A broken journal is built inside a
 * temporary folder that its object owns, and a mount made there is detached before that folder is
 * deleted. Clean-up rests on destructors, so a killed process leaves its folders behind.
 */
#pragma once
// A temporary folder for a local journal, and reads of its rows.
#include <sys/mount.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/CppSQLite3.h"

class StoreFolder {
public:
    StoreFolder()
    {
        // mkdtemp writes the final name over the X characters, so this must be a writable array.
        char tmpl[] = "/tmp/dorv_store_XXXXXX";
        const char* p = mkdtemp(tmpl);
        path_ = p ? p : "";
    }
    ~StoreFolder()
    {
        // With an error_code, remove_all reports file system errors instead of throwing them out
        // of the destructor.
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
        // Filled by position: the SELECT list, these indexes and the field order of LocalRow must
        // change together.
        rows.push_back(LocalRow{q.getStringField(0), q.getStringField(1), q.getStringField(2), q.getStringField(3),
                                q.getStringField(4), q.getIntField(5), q.getIntField(6), q.getIntField(7),
                                q.getIntField(8), q.getIntField(9), q.getIntField(10), q.getIntField(11)});
    }
    return rows;
}

// A null stop is stored as SQL NULL, while the start is fixed far in the past.
inline void AddLocalListRow(const std::string& file, const std::string& plate, const char* stop, int blacklist)
{
    CppSQLite3DB db;
    db.open(file, false);
    db.execDML("INSERT INTO PLATELIST (PLATE, START, STOP, BLACKLIST) VALUES (?, '2000-01-01 00:00:00', ?, ?)",
               {CppSQLite3Value::Text(plate), stop ? CppSQLite3Value::Text(stop) : CppSQLite3Value::Null(),
                CppSQLite3Value::Int(blacklist)});
}

// A journal that cannot take rows: its path a folder, a file that is not SQLite, or an
// existing journal on a file system that is full or read-only (a small tmpfs, so root only:
// ready() is false without it). folder() is the program folder to hand the store.
class JournalFault {
public:
    // The values index the array in Name, so both keep the same order.
    enum Kind { Folder, NotSqlite, FullDisk, ReadOnly };
    static const char* Name(Kind k)
    {
        static const char* const names[] = {"a folder", "not SQLite", "a full file system", "a read-only file system"};
        return names[k];
    }

    // base_ is declared before mount_, so its path exists when mount_ is built from it.
    explicit JournalFault(Kind kind) : mount_(base_.path() + "/fs")
    {
        namespace fs = std::filesystem;
        fs::create_directories(mount_);
        const std::string journal = mount_ + "/Dazivezi.vu";
        if (kind == Folder) {
            ready_ = fs::create_directory(journal);
        } else if (kind == NotSqlite) {
            std::ofstream out(journal);
            // About 8 KB of text, well past the 100-byte header by which SQLite knows its files.
            for (int i = 0; i < 200; ++i) out << "This is a report, not a transit journal.\n";
            ready_ = out.good();
        } else {
            // Without the right to mount, ready_ and mounted_ both stay false and the destructor
            // detaches nothing.
            if (::mount("tmpfs", mount_.c_str(), "tmpfs", 0, "size=256k") != 0) return;
            mounted_ = true;
            // The tables must exist and the file be closed before the disk is filled or turned
            // read-only.
            CppSQLite3DB db;
            db.open(journal, true);
            db.execDML("CREATE TABLE IF NOT EXISTS TRANSITS (ID INTEGER PRIMARY KEY AUTOINCREMENT, PLATE TEXT, "
                       "IMGFILE TEXT, STAMP TEXT, PLACEID INTEGER, LANEID INTEGER, LANENAME TEXT, DIRECTION INTEGER, "
                       "SYNCRO INTEGER, ALARM INTEGER, SYNCROSOCKET INTEGER, IDCOUNTRY INTEGER, ISOCOUNTRY TEXT)");
            db.execDML("CREATE TABLE IF NOT EXISTS PLATELIST (ID INTEGER PRIMARY KEY AUTOINCREMENT, PLATE TEXT, "
                       "START TEXT, STOP TEXT, BLACKLIST INTEGER, CARDID INTEGER, OWNERNAME TEXT, NOTE TEXT)");
            db.close();
            if (kind == FullDisk) {
                std::ofstream filler(mount_ + "/filler", std::ios::binary);
                const std::string block(4096, 'x');
                // Flushing each block makes a full disk show up here as a failed stream, which
                // ends the loop.
                while (filler.write(block.data(), static_cast<std::streamsize>(block.size())) && filler.flush()) {
                }
                ready_ = true;
            } else {
                ready_ = ::mount(nullptr, mount_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
            }
        }
    }
    ~JournalFault()
    {
        // A lazy detach works even while a store still has the journal open. It runs before base_
        // is destroyed, so remove_all meets a plain folder.
        if (mounted_) ::umount2(mount_.c_str(), MNT_DETACH);
    }
    JournalFault(const JournalFault&) = delete;
    JournalFault& operator=(const JournalFault&) = delete;

    bool ready() const { return ready_; }
    const std::string& folder() const { return mount_; }

private:
    StoreFolder base_;
    std::string mount_;
    bool mounted_ = false;
    bool ready_ = false;
};

// Overlapping matches count: "aa" is found twice in "aaa". An empty part gives the text's length
// plus one.
inline size_t CountOf(const std::string& text, const std::string& part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

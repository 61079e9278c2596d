#pragma once
// The local transit journal "Dazivezi.vu": table TRANSITS (every transit, SYNCRO 1 when
// it also reached SQL Server) and PLATELIST (the local copy of the plate lists). Shared by
// the store threads of all integrators and the local uplink; SQLite's locking with each
// user's busy time-out is the only coordination, so every operation opens and closes it.
#include <cstdint>
#include <string>
#include <vector>

#include "TransitRecords.h"

class CppSQLite3DB;

struct LocalTransitRow {
    TransitRecord transit;
    int laneId = 0;
    int alarm = 0;
    int syncro = 0;
};

class LocalTransitStore {
public:
    static constexpr const char* kFileName = "Dazivezi.vu";

    explicit LocalTransitStore(const std::string& folder, int busyTimeoutMs = 60000);
    const std::string& Path() const { return path_; }
    void SetBusyTimeout(int ms) { busyTimeoutMs_ = ms; }
    // STAMP with dots between hour, minute and second (the uplink reads both forms).
    void SetDottedStamp(bool dotted) { dottedStamp_ = dotted; }
    // Rows without IDCOUNTRY and ISOCOUNTRY (the older writers' ten columns).
    void SetCountryColumns(bool written) { countryColumns_ = written; }
    // A white-list STOP is read in the colon form only; a dotted one counts as ended.
    void SetColonStopOnly(bool colonOnly) { colonStopOnly_ = colonOnly; }

    // Creates the file with both tables when missing (and missing tables in an existing one).
    static void CreateTables(CppSQLite3DB& db);
    // The file with both tables; false (printed) when it cannot be made.
    bool EnsureFile() const;

    // 0 not found, 1 found (white list: in force), 2 white-listed but ended (or an end that
    // cannot be read). list: 1 black list, 0 white list. A look-up that cannot run (no
    // file, no table, locked) is printed and counts as not found; it never creates the file.
    int CheckPlateList(const wxString& plate, int list, int tolerance) const;

    // Writes the rows in one transaction, creating the file when missing, and returns their
    // IDs in order. Throws CppSQLite3Exception when they cannot be written (nothing is then
    // written).
    std::vector<std::int64_t> Insert(const std::vector<LocalTransitRow>& rows) const;
    // Sets SYNCRO 1 on these rows, in one transaction; throws as Insert does.
    void MarkSent(const std::vector<std::int64_t>& ids) const;

    static const char* InsertStatement();

private:
    std::string path_;
    int busyTimeoutMs_;
    bool dottedStamp_ = false;
    bool countryColumns_ = true;
    bool colonStopOnly_ = false;
};

// "2030-01-01 00:00:00" or "2030-01-01 00.00.00" (the older writers' form).
bool ParseLocalStamp(const std::string& text, wxDateTime& t);
std::string FormatLocalStamp(const wxDateTime& t, bool dotted = false);

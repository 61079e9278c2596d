#pragma once
// The transit server's access to the site database: pending or dated transits, the
// images of one transit, and the served mark. One connection per job; every value bound.
#include <string>
#include <vector>
#include <wx/datetime.h>

#include "TransitRecord.h"
#include "odbccore.h"

class TransitDatabase {
public:
    TransitDatabase() = default;
    ~TransitDatabase();
    TransitDatabase(const TransitDatabase&) = delete;
    TransitDatabase& operator=(const TransitDatabase&) = delete;

    // 1 connected, 0 not (beep and "Cannot connect").
    int Connect(const std::string& connectionString, const std::string& databaseName);
    void Disconnect();
    bool IsConnected() const { return connected_ != 0; }

    // Transits whose Syncro is below 2, by ID. Result: the largest ID read (IDMAX), 0 when
    // there is none or on a failure (records read before it stay in the list).
    int LoadPendingTransits(std::vector<TransitRecord>& list);
    // Transits whose TransitTime lies from 'from' to 'to' (whole seconds, both included).
    int LoadTransitsInRange(std::vector<TransitRecord>& list, const wxDateTime& from, const wxDateTime& to);
    // Appends the transit's images (same plate, TimeOCR equal to its transit time, by
    // PosImage) to its scene or OCR list.
    void LoadImages(TransitRecord& transit);
    // Syncro = 2 on exactly these IDs. 1 done, 0 not.
    int MarkTransitsServed(const std::vector<int>& ids);

private:
    int LoadTransits(std::vector<TransitRecord>& list, const std::string& condition, const SqlParams& params);

    std::string databaseName_;
    ODBCConnection connection_;
    int connected_ = 0;
};

#pragma once
// The link to the site's SQL Server database: one short connection per piece of work.
// The designer looks up a read's images with it; the transit stores check plates against
// the white and black lists, learn white-list plates and insert transits, alarms and
// images. Every operation but Connect and Disconnect does nothing (false, 0) unless
// connected, and a failed statement clears the connected flag, so that the rest of the
// work of one item is skipped.
#include <wx/arrstr.h>
#include <wx/datetime.h>
#include <wx/string.h>

#include "TransitRecords.h"
#include "odbccore.h"

class TransitWriter {
public:
    TransitWriter() = default;
    ~TransitWriter();
    TransitWriter(const TransitWriter&) = delete;
    TransitWriter& operator=(const TransitWriter&) = delete;

    // 1 connected, 0 not (with a beep). Tables are named bare: the connection string's
    // database is the one used; the name is only remembered.
    int Connect(const wxString& connectionString, const wxString& databaseName = wxString());
    void Disconnect();
    bool IsConnected() const { return connected != 0; }

    // Paths of the Images rows of this plate whose TimeImg lies within 10 s of time
    // (whole seconds, local time, both ends included), in PosImage order: scene images
    // to sceneImages, the others to plateImages. 1 when at least one row was read.
    int QueryImages(const wxString& plate, const wxDateTime& time, wxArrayString& plateImages,
                    wxArrayString& sceneImages);

    // 0 not in the white list, 1 listed and in force, 2 listed but its authorization has
    // ended (or its end cannot be read). Only the first matching row (lowest ID) counts.
    int CheckWhitelist(const wxString& plate, int tolerance);
    // A black-list row whose authorization window holds now matches.
    bool CheckBlacklist(const wxString& plate, int tolerance);
    // Authorizes the plate (exactly) in the white list from now for the given minutes:
    // a new row, or the first existing one renewed.
    bool LearnWhitelist(const wxString& plate, int minutes);
    bool InsertTransit(const TransitRecord& transit, int alarmCode);
    // The older form: no country, direction or plate box.
    bool InsertShortTransit(const TransitRecord& transit, int alarmCode);
    static const char* InsertTransitStatement();
    static const char* InsertShortTransitStatement();
    bool InsertAlarm(int placeId, const wxString& plate, int alarmCode, const wxString& imageFile,
                     const wxString& laneName, int laneId);
    // The older form: no Lane and IDLane.
    bool InsertAlarm(int placeId, const wxString& plate, int alarmCode, const wxString& imageFile);
    bool InsertImage(const TransitImageRow& row);

    const wxString& DatabaseName() const { return databaseName; }

    ODBCConnection conn;
    int connected = 0;

private:
    wxString databaseName;
};

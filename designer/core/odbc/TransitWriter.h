#pragma once
// The link to the site's SQL Server database: one short connection per piece of work.
// The designer looks up a read's images with it; the transit stores check plates against
// the white and black lists, learn white-list plates and insert transits, alarms and
// images. Every operation but Connect and Disconnect does nothing (false, 0) unless
// connected, and a failed statement clears the connected flag, so that the rest of the
// work of one item is skipped.
#include <functional>
#include <string>
#include <vector>

#include <wx/arrstr.h>
#include <wx/datetime.h>
#include <wx/string.h>

#include "SyncRecords.h"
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

    // ---- The local uplink (TransitWriterUplink.cpp)

    // Whether Transits already holds this transit: the same place, lane and plate at the
    // same second. 1 found, 0 not, -1 the look-up failed (the link is then disconnected).
    int FindTransit(int placeId, const wxString& lane, const wxString& plate, const wxDateTime& time);
    // Inserts one local transit, unless the server already holds it (then nothing is
    // written and the result is true as well: it only has to be marked).
    bool UploadTransit(const PendingTransit& transit);
    // Fills plateList with every Platelist row; true only when every row was read.
    bool ReadPlateList();
    // Removes this site's Transits (or Images) rows older than the cut-off. Each row's
    // stored image path goes to removeFile before the rows are deleted. With awaitedBelow
    // above 0, a transit whose Syncro is below it still waits for a delivery and stays,
    // and so do its images.
    using RemoveFile = std::function<void(const std::string& storedPath)>;
    bool DeleteOldTransits(const wxDateTime& cutOff, int siteId, int awaitedBelow, const RemoveFile& removeFile);
    bool DeleteOldImages(const wxDateTime& cutOff, int siteId, int awaitedBelow, const RemoveFile& removeFile);

    std::vector<PlateEntry> plateList;

    // ---- The remote mirror (TransitWriterMirror.cpp)

    // Fills serverTransits with the rows of Syncro 0, in ID order.
    void ReadPendingServerTransits();
    // Writes the transit (Syncro 1) and, when it has an alarm, its alarm in one
    // transaction on this (remote) link: both arrive or neither. A transit already there
    // is not written again; the result is then true.
    bool CopyTransit(const ServerTransit& transit, const wxString& remoteImagePath);
    // The transit's alarm row (Type = its alarm code, Ack 0, ToPrint 1); part of CopyTransit.
    bool CopyAlarm(const ServerTransit& transit, const wxString& remoteImagePath);
    bool MarkCopied(int id);
    bool DeleteCopiedTransits();
    bool DeleteAlarms();
    // Fills serverPlateList; true only when every row was read.
    bool ReadServerPlateList();
    bool InsertPlate(const ServerPlateEntry& entry);
    bool UpdatePlate(int id, const ServerPlateEntry& entry);
    bool DeletePlate(int id);

    std::vector<ServerTransit> serverTransits;
    std::vector<ServerPlateEntry> serverPlateList;

    ODBCConnection conn;
    int connected = 0;
    // In the list checks with a tolerance, a plate's "_" (a character not read) matches any.
    bool unreadMatchesAny = false;

private:
    wxString databaseName;
};

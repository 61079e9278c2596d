#pragma once
// The red-light integrator's own rows on SQL Server: its Transits row carries the light
// phases, the town and the address; its Alarms row names no lane. Connection, list checks
// and Images rows are the common transit writer's.
#include <wx/string.h>

#include "TransitRecords.h"
#include "TransitStoreSettings.h"
#include "TransitWriter.h"

namespace signalwatch {

class SqlWriter {
public:
    SqlWriter(wxString town, wxString address) : town_(std::move(town)), address_(std::move(address)) {}

    bool InsertTransit(TransitWriter& w, const TransitRecord& t, int alarmType) const;
    bool InsertAlarm(TransitWriter& w, const TransitRecord& t, int alarmType) const;

    // The store switches of this integrator: every queued transit per cycle, image rows kept
    // when they fail, local ALARM 0 without look-ups, the dotted STAMP and these rows.
    static TransitStoreSwitches Switches(const wxString& town, const wxString& address);

private:
    wxString town_, address_;
};

}  // namespace signalwatch

/*
 * Writes the integrator's Transits and Alarms rows through a connected TransitWriter, with values
 * bound as statement parameters. Switches packs the two inserts as callbacks, together with the
 * behaviour flags, for the common transit store to use. Both inserts return false without a
 * connection, and a failed statement clears the writer's connected mark.
 */
#include "SqlWriter.h"
#include "Utf8Text.h"

#include <memory>

#include "SqlTime.h"
#include "platform/Beep.h"

namespace signalwatch {

namespace {

constexpr int kStatementTimeout = 2500;

// Every transit carries its times; an unset one (never expected) is bound as now.
SqlParam Time(const wxDateTime& t) { return SqlParam::Timestamp(ToSqlTimestamp(t.IsValid() ? t : wxDateTime::UNow())); }

}  // namespace

// The parameters must follow the order of the question marks, not of the columns, because
// constants such as IDLocal -1 stand between them: eleven marks, eleven values.
bool SqlWriter::InsertTransit(TransitWriter& w, const TransitRecord& t, int alarmType) const
{
    if (!w.IsConnected()) return false;
    // Converted once and bound to both TransitTime and RadarTime, so that an unset time gives the
    // two columns the same moment.
    const SqlParam time = Time(t.transitTime);
    const bool ok = w.conn.Execute(
        "INSERT INTO Transits (IDLocal, PlateOCR, ImageFile, TransitLane, TransitPlace, TransitTime, Alarm, "
        "RadarTime, RadarVelocity, SpeedLimit, TrafficLightStatus, IPMachine, Syncro, Note, RedTime, YellowTime, "
        "Town, Address) VALUES (-1, ?, ?, ?, ?, ?, ?, ?, 0, 0, 0, '127.0.0.1', 0, ' ', ?, ?, ?, ?)",
        kStatementTimeout,
        {SqlParam::Text(ToUtf8(t.plate)), SqlParam::Text(ToUtf8(t.imageFile)), SqlParam::Text(ToUtf8(t.laneName)),
         SqlParam::Int(t.placeId), time, SqlParam::Int(alarmType), time, Time(t.redStart), Time(t.yellowStart),
         SqlParam::Text(ToUtf8(town_)), SqlParam::Text(ToUtf8(address_))});
    if (!ok) {
        fprintf(stderr, "Query error\n");
        PlatformBeep(1500, 250);
        w.connected = 0;
    }
    return ok;
}

// Date is the moment of the insert, not the transit's own time, so it can be later than
// TransitTime in the Transits row.
bool SqlWriter::InsertAlarm(TransitWriter& w, const TransitRecord& t, int alarmType) const
{
    if (!w.IsConnected()) return false;
    const bool ok = w.conn.Execute(
        "INSERT INTO Alarms (IDPlace, Plate, Date, Type, Ack, Speed, SpeedLimit, IPMachine, ImageFile, ToPrint) "
        "VALUES (?, ?, ?, ?, 0, 0, 0, '127.0.0.1', ?, 1)",
        kStatementTimeout,
        {SqlParam::Int(t.placeId), SqlParam::Text(ToUtf8(t.plate)),
         SqlParam::Timestamp(ToSqlTimestamp(wxDateTime::Now(), false)), SqlParam::Int(alarmType),
         SqlParam::Text(ToUtf8(t.imageFile))});
    if (!ok) w.connected = 0;
    return ok;
}

TransitStoreSwitches SqlWriter::Switches(const wxString& town, const wxString& address)
{
    // The two callbacks share this writer and keep it alive after the function returns. Town and
    // address are fixed here: changed settings need a new set of switches.
    auto writer = std::make_shared<SqlWriter>(town, address);
    TransitStoreSwitches v;
    v.drainQueueEachCycle = true;
    v.keepFailedImageRows = true;
    v.localPlateLists = false;
    v.dottedStamp = true;
    v.unreadMatchesAny = true;
    v.insertTransit = [writer](TransitWriter& w, const TransitRecord& t, int a) { return writer->InsertTransit(w, t, a); };
    v.insertAlarm = [writer](TransitWriter& w, const TransitRecord& t, int a) { return writer->InsertAlarm(w, t, a); };
    return v;
}

}  // namespace signalwatch

/*
 * Each form starts from the common defaults and changes only the switches that set it apart, so a
 * changed default reaches both.
 */
#include "StoreForms.h"

#include "TransitWriter.h"

TransitStoreSwitches EdgeStoreSwitches()
{
    TransitStoreSwitches s;
    s.dottedStamp = true;
    s.localCountry = false;
    s.colonStopOnly = true;
    s.lockMessage = false;
    s.printSteps = true;
    s.insertTransit = [](TransitWriter& w, const TransitRecord& t, int alarm) { return w.InsertShortTransit(t, alarm); };
    s.insertAlarm = [](TransitWriter& w, const TransitRecord& t, int alarm) {
        return w.InsertAlarm(t.placeId, t.plate, alarm, t.imageFile);
    };
    return s;
}

TransitStoreSwitches VegaStoreSwitches()
{
    // The two insert functions stay empty, which keeps the common server statements.
    TransitStoreSwitches s;
    s.lockMessage = false;
    s.printStatements = true;
    return s;
}

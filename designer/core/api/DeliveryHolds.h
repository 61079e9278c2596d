#pragma once
#include "DorvApi.h"

// Processors that hand a site's server transits on (to a remote database, to a client of the
// transit server) hold the site while they run, so that the uplink's retention does not
// delete a row they have yet to deliver. Process-wide: the program and every plug-in share
// this library, whatever order they start in.

// Held from construction to destruction: a server row of the site whose Syncro is below
// `syncroBelow` still waits for the holder.
class DORV_API DeliveryHold {
public:
    DeliveryHold(int siteId, int syncroBelow);
    ~DeliveryHold();
    DeliveryHold(const DeliveryHold&) = delete;
    DeliveryHold& operator=(const DeliveryHold&) = delete;

    // The highest Syncro bound any running holder waits below for the site; 0 when none.
    static int AwaitedBelow(int siteId);

private:
    int siteId;
    int syncroBelow;
};

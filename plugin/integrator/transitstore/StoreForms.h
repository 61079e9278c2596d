#pragma once
// The store forms of the integrators whose reads are pushed over TCP, as switches on the
// one transit store.
#include "TransitStoreSettings.h"

// The older form of the edge reads: rows without country (local and server), server rows
// without direction or plate box, server alarms without lane; a dotted local STAMP, a
// white-list STOP read in the colon form only, every step printed, no lock message. It
// has no learning: its integrator leaves the learning period at 0.
TransitStoreSwitches EdgeStoreSwitches();

// The VEGA reads' form: the common rows, with the connection string (without its
// password), each local insert and the transit statement printed, and no lock message.
TransitStoreSwitches VegaStoreSwitches();

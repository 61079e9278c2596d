#pragma once
// The clock the pipeline threads pace themselves by: the system clock unless a test
// installs another before the threads start.
#include "DorvApi.h"
#include "platform/Tick.h"

DORV_API Clock& PipelineClock();
// null restores the system clock. Call only while no pipeline thread runs.
DORV_API void SetPipelineClock(Clock* clock);

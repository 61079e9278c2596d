#pragma once
// The clock a plug-in's factory gives its instance (a factory takes no arguments): the real
// one, unless a test installed its own before the plug-ins are created.
#include "platform/Tick.h"

Clock& PluginClock();
// That clock must outlive every plug-in created while it was installed; null puts the real
// clock back.
void SetPluginClock(Clock* clock);

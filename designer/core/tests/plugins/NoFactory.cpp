// A shared object in a plug-in folder that exports no factory.
#include "DorvApi.h"

extern "C" __attribute__((visibility("default"))) int NotAFactory() { return 42; }

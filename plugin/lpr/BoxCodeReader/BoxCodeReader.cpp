// The container code reader plug-in: reads ISO 6346 codes and reports those with a right
// check digit.
#include <new>
#include "BoxCodeReaderPlugin.h"

DORV_PLUGIN_EXPORT LPRPlugin* CreateLPRPlugin() { return new (std::nothrow) boxcode::MyLPR(); }

// The single-threaded plate reader: the same engine with its own tuning.
#include <new>
#include "PlateReaderPlugin.h"

DORV_PLUGIN_EXPORT LPRPlugin* CreateLPRPlugin() {
    static const PlateReaderIdentity identity{"PlateReader", "PlateReader", "PlateReader"};
    return new (std::nothrow) MyLPR(identity, LprProfile::SingleThreaded());
}

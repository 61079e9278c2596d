// The multi-threaded plate reader: the engine with its default profile.
#include <new>
#include "PlateReaderPlugin.h"

DORV_PLUGIN_EXPORT LPRPlugin* CreateLPRPlugin() {
    static const PlateReaderIdentity identity{"PlateReaderMT", "Multithread PlateReader", "PlateReaderMT"};
    return new (std::nothrow) MyLPR(identity, LprProfile::MultiThreaded());
}

/*
 * Creates the plug-in object; if its memory cannot be allocated, the result is null.
 */
#include <new>

#include "MyIntegrator.h"

DORV_PLUGIN_EXPORT IntegratorPlugin* CreateIntegratorPlugin() { return new (std::nothrow) edgefeed::MyIntegrator(); }

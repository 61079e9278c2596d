// The namespace table of the generated ONVIF binding, which the gSOAP runtime looks up by name.
#include "DeviceBinding.nsmap"

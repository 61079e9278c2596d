// The designer program's entry point.
#include "DorvaneApp.h"

wxIMPLEMENT_APP(DorvaneApp);

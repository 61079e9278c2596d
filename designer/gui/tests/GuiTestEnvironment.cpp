// One wx application for every window test of this program.
#include "GuiTestSupport.h"

static ::testing::Environment* const gWx = ::testing::AddGlobalTestEnvironment(new WxTestEnvironment);

#pragma once
// The main window's layout of the demo project: the live camera and the lane's last read
// docked on the right beside the result list, as "layout.ini" stores it.
#include "LayoutFile.h"

WindowLayout DemoLayout();

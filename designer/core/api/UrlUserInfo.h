#pragma once
// Keeps credentials written into stream addresses out of console lines.
#include <string>
#include "DorvApi.h"

// Removes "user:password@" from every "scheme://user:password@host" in the text.
DORV_API std::string StripUserInfo(const std::string& text);

#pragma once
// Keeps credentials written into stream addresses out of console lines.
#include <string>
#include "DorvApi.h"

// Removes the user information from every address in the text: "scheme://user:password@host"
// and "user:password@host" alike, whatever characters the password holds (blanks excepted).
DORV_API std::string StripUserInfo(const std::string& text);

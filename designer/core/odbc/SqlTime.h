#pragma once
// Date-times between wx (local time) and SQL: bound as timestamps, read back as text.
#include <string>
#include <wx/datetime.h>

#include "odbccore.h"

// The local time of t with its milliseconds (or whole seconds).
SqlTimestamp ToSqlTimestamp(const wxDateTime& t, bool keepMilliseconds = true);

// "YYYY-MM-DD HH:MM:SS" with an optional fraction (".5", ".123456"), as drivers print a
// datetime; trailing blanks allowed. Digits only, no locale. False (t untouched) otherwise.
bool ParseSqlDateTime(const std::string& text, wxDateTime& t);

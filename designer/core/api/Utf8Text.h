#pragma once
// UTF-8 text of a wxString that several threads may read at once.
#include <string>
#include <wx/string.h>
#include "DorvApi.h"

// wxString's own accessors (utf8_str, mb_str, ToStdString, utf8_string) keep the converted
// text in a cache inside the string, so two threads converting one shared string (a project
// folder, a plug-in setting) write the same buffer. This converts into a fresh buffer and
// only reads the string. The bytes are those utf8_str gives.
DORV_API std::string ToUtf8(const wxString& text);

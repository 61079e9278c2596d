#pragma once
// Names that become file or stream names.
#include <string>

// An item name as stored by the user: refused when it holds "/", "\", "..", "<" or ">"
// (names travel inside tagged texts), a control character, or is empty.
bool IsSafeName(const std::wstring& name);

// A file-name part built from outside data (plates, ids, times received over the network):
// keeps [A-Za-z0-9_-], every other byte becomes '_'; an empty text becomes "_".
std::string SafeName(const std::string& text);

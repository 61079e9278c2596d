#pragma once
// The plate condition of the list checks: with a tolerance t of 0 < t < n (n characters),
// one LIKE pattern per start position i = 0 .. n - t, the plate with characters i .. i+t-1
// replaced by "_"; otherwise an exact comparison. The plate's own "%", "_", "!" and "["
// are escaped with "!" so that they match only themselves (the statements say ESCAPE '!');
// with underscoreIsWildcard a "_" of the plate (a character the reader could not read)
// stays a wildcard.
#include <string>
#include <vector>
#include <wx/string.h>

// Empty when the comparison is exact. Patterns are UTF-8.
std::vector<std::string> PlateLikePatterns(const wxString& plate, int tolerance, bool underscoreIsWildcard = false);

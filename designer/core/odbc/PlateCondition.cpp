/*
 * Builds the LIKE patterns for a tolerant plate comparison by sliding a run of wildcards along the
 * plate.
 */
#include "PlateCondition.h"

std::vector<std::string> PlateLikePatterns(const wxString& plate, int tolerance, bool underscoreIsWildcard)
{
    std::vector<std::string> patterns;
    const int n = static_cast<int>(plate.length());
    // A run as long as the plate would match any plate of that length, so it counts as exact.
    if (tolerance <= 0 || tolerance >= n) return patterns;
    // "ABCD" with tolerance 2 gives "__CD", "A__D" and "AB__".
    for (int i = 0; i + tolerance <= n; ++i) {
        wxString p;
        for (int k = 0; k < n; ++k) {
            if (k >= i && k < i + tolerance) {
                p += '_';
                continue;
            }
            const wxUniChar c = plate[static_cast<size_t>(k)];
            // "[" opens a character class in SQL Server's LIKE.
            if (c == '%' || c == '!' || c == '[' || (c == '_' && !underscoreIsWildcard)) p += '!';
            p += c;
        }
        const wxScopedCharBuffer b = p.utf8_str();
        patterns.emplace_back(b.data(), b.length());
    }
    return patterns;
}

/*
 * Finds tagged values in raw message bytes by plain substring search, without an XML parser. Both
 * message kinds share Complete and ElementValue and differ in their closing tags: one uses a
 * slash, the other a backslash. ParseVegaMessage collects the text elements first, then the four
 * corners, which LeadingInteger turns into a rectangle.
 */
#include "PushedReadMessages.h"

#include <cctype>
#include <climits>

namespace {

// Only the first occurrence of each tag counts: a closing tag that precedes the opening one keeps
// the result false, even if another closing tag follows later.
bool Complete(const std::string& bytes, const char* open, const char* close)
{
    const size_t o = bytes.find(open);
    if (o == std::string::npos) return false;
    const size_t c = bytes.find(close);
    return c != std::string::npos && c > o;
}

// Indexed by VegaField, so the order must match that enum entry for entry.
const char* const kNames[kVegaTextFieldCount] = {
    "DATE", "TIME", "PLATE_STRING", "PLATE_COUNTRY", "PLATE_PROVINCE", "PLATE_COUNTRY_CODE", "PLATE_REGION",
    "SPEED", "CLASS", "CLASS_STRING", "VEHICLE_TYPE", "VEHICLE_TYPE_NUM", "DIRECTION", "IMAGEID",
    "SITE_ADDRESS", "LATITUDE_STRING", "LONGITUDE_STRING", "PLATE_STD", "PLATE_TRL", "PLATE_ADR",
    "VEHICLE_COLOR_STRING", "LANE_ID", "LANE_DESCR"};

const char* const kCorners[4] = {"PLATE_MIN_X", "PLATE_MIN_Y", "PLATE_MAX_X", "PLATE_MAX_Y"};

// The closing bracket belongs to the search text, so PLATE_COUNTRY does not match the
// PLATE_COUNTRY_CODE element.
std::optional<std::string> XmlElement(const std::string& bytes, const std::string& name)
{
    return ElementValue(bytes, "<" + name + ">", "</" + name + ">");
}

} // namespace

bool VegaMessageComplete(const std::string& bytes) { return Complete(bytes, "<root>", "</root>"); }

bool EdgeMessageComplete(const std::string& bytes) { return Complete(bytes, "<VEDUZAVA>", "<\\VEDUZAVA>"); }

std::optional<std::string> ElementValue(const std::string& bytes, const std::string& openTag,
                                        const std::string& closeTag)
{
    const size_t o = bytes.find(openTag);
    if (o == std::string::npos) return std::nullopt;
    const size_t c = bytes.find(closeTag);
    // Keeps the unsigned length below from wrapping. With a 7-byte opening tag at 0 and the
    // closing tag at 12, the value is the 5 bytes from 7; adjacent tags give an empty value, not a
    // missing one.
    if (c == std::string::npos || c < o + openTag.size()) return std::nullopt;
    return bytes.substr(o + openTag.size(), c - o - openTag.size());
}

const char* VegaElementName(int field) { return field >= 0 && field < kVegaTextFieldCount ? kNames[field] : ""; }

const char* VegaLinePrefix(int field) { return field == kVegaPlate ? "PLATE" : VegaElementName(field); }

VegaFields ParseVegaMessage(const std::string& bytes)
{
    VegaFields f;
    for (int i = 0; i < kVegaTextFieldCount; ++i) f.text[static_cast<size_t>(i)] = XmlElement(bytes, kNames[i]);
    for (size_t i = 0; i < 4; ++i) {
        f.corner[i] = XmlElement(bytes, kCorners[i]);
        if (!f.corner[i]) break;
    }
    // The loop stops at the first missing corner, so a fourth one proves that all four are
    // present.
    if (f.corner[3]) {
        const int minX = LeadingInteger(*f.corner[0]), minY = LeadingInteger(*f.corner[1]);
        // Subtracted in 64 bits because two extreme int corners would overflow. Corners 100 and
        // 180 give a width of 80; a maximum at or below the minimum gives 0.
        const long long w = static_cast<long long>(LeadingInteger(*f.corner[2])) - minX;
        const long long h = static_cast<long long>(LeadingInteger(*f.corner[3])) - minY;
        VegaRect r;
        r.x = minX;
        r.y = minY;
        r.width = w < 1 ? 0 : w > INT_MAX ? INT_MAX : static_cast<int>(w);
        r.height = h < 1 ? 0 : h > INT_MAX ? INT_MAX : static_cast<int>(h);
        f.rect = r;
    }
    return f;
}

std::optional<std::string> EdgePlate(const std::string& bytes) { return ElementValue(bytes, "<PLATE>", "<\\PLATE>"); }

int LeadingInteger(const std::string& text)
{
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    long long v = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        v = v * 10 + (text[i] - '0');
        // Holding the value at INT_MAX + 1 prevents overflow on long digit runs and still lets a
        // negative number reach INT_MIN.
        if (v > static_cast<long long>(INT_MAX) + 1) v = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative) v = -v;
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return static_cast<int>(v);
}

#pragma once
// The two messages that cameras push over TCP, as rules on the bytes received so far:
// when a message is complete, and what its elements hold. Bytes are searched as bytes;
// each value is decoded from UTF-8 once, by its user.
#include <array>
#include <optional>
#include <string>

// "<root>" ... "</root>": complete when the first "</root>" stands after the first "<root>".
bool VegaMessageComplete(const std::string& bytes);
// "<VEDUZAVA>" ... "<\VEDUZAVA>", the same rule.
bool EdgeMessageComplete(const std::string& bytes);

// The text between the first opening tag and the first closing tag, when the opening tag
// is found and stands before the closing one.
std::optional<std::string> ElementValue(const std::string& bytes, const std::string& openTag,
                                        const std::string& closeTag);

// The elements of a read message, in the order they are looked for.
enum VegaField {
    kVegaDate, kVegaTime, kVegaPlate, kVegaCountry, kVegaProvince, kVegaCountryCode, kVegaRegion,
    kVegaSpeed, kVegaClass, kVegaClassString, kVegaVehicleType, kVegaVehicleTypeNum, kVegaDirection,
    kVegaImageId, kVegaSiteAddress, kVegaLatitude, kVegaLongitude, kVegaPlateStd, kVegaPlateTrl,
    kVegaPlateAdr, kVegaVehicleColour, kVegaLaneId, kVegaLaneDescr, kVegaTextFieldCount
};

// Element name and the prefix of its console line.
const char* VegaElementName(int field);
const char* VegaLinePrefix(int field);

struct VegaRect {
    int x = 0, y = 0, width = 0, height = 0;
};

struct VegaFields {
    std::array<std::optional<std::string>, kVegaTextFieldCount> text;
    // PLATE_MIN_X, PLATE_MIN_Y, PLATE_MAX_X, PLATE_MAX_Y as found; the search stops at
    // the first one missing, so later ones stay empty.
    std::array<std::optional<std::string>, 4> corner;
    std::optional<VegaRect> rect;   // only when all four corners were found
};

VegaFields ParseVegaMessage(const std::string& bytes);

// The plate of an edge message: "<PLATE>" ... "<\PLATE>" anywhere in the bytes.
std::optional<std::string> EdgePlate(const std::string& bytes);

// A C wide-string-to-integer reading: leading white space, a sign, the leading digits;
// 0 without digits; saturates at the int range.
int LeadingInteger(const std::string& text);

/*
 * Reads and writes the polygon text of a lane form and checks the form against the existing lanes
 * and, for a new lane, the cameras. Both checks stop at the first problem and return it in a
 * LaneCheck, together with the shape and box found up to then. Nothing in the project is changed,
 * so a caller can run them before it stops or edits a lane.
 */
#include "LaneSettings.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <string>
#include <vector>
#include <wx/intl.h>
#include "ItemLimits.h"

namespace {

const std::int32_t kFrameMax = ItemLimits::kPerMilleMax;

// Empty pieces are left out, so "1,2;;3,4;" yields two points. When no separator is left, end
// becomes the text size and start moves past it, which ends the loop.
std::vector<std::string> Pieces(const std::string& text, char separator)
{
    std::vector<std::string> pieces;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find(separator, start);
        if (end == std::string::npos) end = text.size();
        if (end > start) pieces.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return pieces;
}

// Leading blanks, an optional sign, then the digits; false when there is no digit.
// Values beyond 32 bits are clamped (they fail the frame check anyway).
bool ReadNumber(const std::string& piece, std::int32_t& value)
{
    size_t i = 0;
    while (i < piece.size() && std::isspace(static_cast<unsigned char>(piece[i]))) ++i;
    size_t digits = i;
    if (digits < piece.size() && (piece[digits] == '+' || piece[digits] == '-')) ++digits;
    if (digits >= piece.size() || !std::isdigit(static_cast<unsigned char>(piece[digits]))) return false;
    // strtoll stops at the first character that is no digit, so "12 " and "12px" both read as 12.
    // It saturates on overflow, which leaves the clamp a usable value.
    long long v = std::strtoll(piece.c_str() + i, nullptr, 10);
    value = static_cast<std::int32_t>(std::clamp<long long>(v, INT32_MIN, INT32_MAX));
    return true;
}

// The check is taken by value and returned, so a shape already read travels with the refusal.
LaneCheck Refuse(LaneCheck check, const wxString& problem, bool messageBox = false)
{
    check.problem = problem;
    check.messageBox = messageBox;
    return check;
}

wxString Warning(const char* text) { return wxGetTranslation(text); }

}  // namespace

bool ParseShapeText(const wxString& text, ShapeList& points)
{
    ClearShape(points);
    const std::string bytes(text.mb_str(wxConvISO8859_1));
    for (const std::string& pointPiece : Pieces(bytes, ';')) {
        ShapePoint point;
        int count = 0;
        for (const std::string& numberPiece : Pieces(pointPiece, ',')) {
            std::int32_t value = 0;
            // A piece of blanks alone has no digit: "1,2;3,4;" is readable, but the same text with
            // a blank after the last semicolon is not. A point with one number keeps y at 0.
            if (!ReadNumber(numberPiece, value) || ++count > 2) return false;
            (count == 1 ? point.x : point.y) = value;
        }
        points.push_back(point);
    }
    // Empty text and a single point both end here and succeed with the whole frame.
    if (points.size() < 2) points = ShapeFromBox(0, 0, kFrameMax, kFrameMax);
    return true;
}

// The points (0,0) and (1000,500) give "0, 0; 1000, 500 ", which ParseShapeText reads back to the
// same points; the closing blank does no harm because number reading stops there.
wxString FormatShapeText(const ShapeList& points)
{
    wxString text;
    for (size_t i = 0; i < points.size(); ++i) {
        if (i > 0) text += "; ";
        text += wxString::Format("%d, %d", points[i].x, points[i].y);
    }
    return text + " ";
}

LaneCheck CheckNewLane(const LaneForm& form, const wxString& nameProblem,
                       const ArrayCamera& cameras, const ArrayLane& lanes)
{
    LaneCheck check;
    // A lane with port 0 or below is not streamed, so neither its port nor its frame rate is
    // checked.
    if (form.port > 0) {
        for (size_t i = 0; i < cameras.GetCount(); ++i)
            if (cameras[i].port == form.port)
                return Refuse(check, wxString::Format("Streaming port already assigned to %s", cameras[i].name), true);
        for (size_t i = 0; i < lanes.GetCount(); ++i)
            if (lanes[i].port == form.port)
                return Refuse(check, "Streaming port already assigned to another lane", true);
        if (form.fps < 1) return Refuse(check, "Unvalid Streaming Frame Rate", true);
        if (form.port > ItemLimits::kPortMax) return Refuse(check, "Streaming port not valid", true);
    }
    // A queue shorter than two never hands a frame to the reader.
    if (form.bufferLen < 2) return Refuse(check, Warning("Invalid images buffer length"));
    if (!ParseShapeText(form.shapeText, check.shape)) return Refuse(check, Warning("ROI shape not valid"));
    // Set before the name, id and frame checks, so a refusal by one of them still returns the
    // shape for writing back.
    check.shapeRead = true;
    if (!nameProblem.empty()) return Refuse(check, nameProblem);
    if (form.id < 0) return Refuse(check, Warning("ID not specified"));
    for (size_t i = 0; i < lanes.GetCount(); ++i)
        if (lanes[i].id == form.id) return Refuse(check, Warning("Id already exists"));
    if (!ShapeFitsFrame(check.shape, check.box)) return Refuse(check, Warning("ROI not valid"));
    // A minimum height of 0 passes for a new lane, while CheckLaneChange asks for at least 10.
    if (form.minCar < 0 || form.maxCar < form.minCar || form.droix < 0 || form.droiy < 0)
        return Refuse(check, Warning("LPR Configuration not valid"));
    return check;
}

LaneCheck CheckLaneChange(const LaneForm& form, const wxString& nameProblem,
                          std::int32_t selectedId, const ArrayLane& lanes)
{
    LaneCheck check;
    if (form.bufferLen < 2) return Refuse(check, Warning("Invalid images buffer length"));
    if (!nameProblem.empty()) return Refuse(check, nameProblem);
    if (form.id < 0) return Refuse(check, Warning("ID not specified"));
    wxString ownName;
    bool selectedFound = false;
    // One pass finds the selected lane's current name and compares the id with the other lanes.
    // With lanes 1 and 2 and lane 1 selected, id 1 passes and id 2 is refused.
    for (size_t i = 0; i < lanes.GetCount(); ++i) {
        if (lanes[i].id == selectedId) {
            ownName = lanes[i].name;
            selectedFound = true;
        } else if (lanes[i].id == form.id) {
            return Refuse(check, Warning("Id already exists"));
        }
    }
    // An unchanged name skips the search, as it would match the lane itself. A changed one can be
    // compared with all lanes, since the lane's own old name differs from it.
    if (!selectedFound || ownName != form.name) {
        for (size_t i = 0; i < lanes.GetCount(); ++i)
            if (lanes[i].name == form.name) return Refuse(check, Warning("Name already exists"));
    }
    // Read later than in CheckNewLane: a refusal over buffer length, name or id comes back with
    // shapeRead false and no shape.
    if (!ParseShapeText(form.shapeText, check.shape)) return Refuse(check, Warning("ROI shape not valid"));
    check.shapeRead = true;
    if (!ShapeFitsFrame(check.shape, check.box)) return Refuse(check, Warning("ROI not valid"));
    if (form.minCar < 10 || form.maxCar < form.minCar || form.droix < 0 || form.droiy < 0)
        return Refuse(check, Warning("LPR Configuration not valid"));
    // Ports are not compared with the others here, but one that cannot be served is refused.
    if (form.port > ItemLimits::kPortMax) return Refuse(check, Warning("Streaming port not valid"));
    return check;
}

/*
 * Pure geometry in integer pixels: a picture is scaled to fit under a top strip, and boxes found
 * in the full-size picture are scaled to match. FitLaneResult answers in view coordinates, while
 * PlaceReadMarks counts from the drawn picture's own corner.
 */
#include "LaneResultGeometry.h"

#include <algorithm>

wxRect FitLaneResult(int pw, int ph, int w, int h)
{
    const int areaH = h - kLaneComboHeight;
    if (pw <= 0 || ph <= 0 || w <= 0 || areaH <= 0) return wxRect();
    const double r = static_cast<double>(pw) / ph;
    const double a = static_cast<double>(w) / areaH;
    int dw, dh;
    // The tighter side decides. A 1000 x 500 picture in an 800 x 625 view has r = 2 and a =
    // 800/600, so the width fills: 800 x 400, placed at y 125.
    if (a > r) {
        dh = areaH;
        dw = static_cast<int>(r * areaH);
    } else {
        dw = w;
        dh = static_cast<int>(w / r);
    }
    if (dw <= 0 || dh <= 0) return wxRect();
    return wxRect((w - dw) / 2, (h - dh - kLaneComboHeight) / 2 + kLaneComboHeight, dw, dh);
}

ReadMarks PlaceReadMarks(const wxRect& b, int pw, int ph, int dw, int dh)
{
    ReadMarks m;
    if (pw <= 0 || ph <= 0 || dw <= 0 || dh <= 0) return m;
    // The long long parameter keeps the product from overflowing int before the division.
    const auto sx = [&](long long v) { return static_cast<int>(v * dw / pw); };
    const auto sy = [&](long long v) { return static_cast<int>(v * dh / ph); };
    m.box = wxRect(sx(b.x), sy(b.y), sx(b.width), sy(b.height));
    const int labelY = m.box.y < dh / 2 ? m.box.y + m.box.height : m.box.y - m.box.height;
    m.label = wxRect(m.box.x, labelY, m.box.width, m.box.height);
    return m;
}

int LabelPointSize(wxSize rect, wxSize text)
{
    const int tw = text.x > 0 ? text.x : rect.x;
    const int th = text.y > 0 ? text.y : rect.y;
    if (tw <= 0 || th <= 0) return 1;
    // A 100 x 20 rectangle and text of 50 x 22 give 25 and 11, so 11 is used.
    const int byWidth = static_cast<int>(12.6 * rect.x / tw);
    const int byHeight = static_cast<int>(12.6 * rect.y / th);
    return std::max(1, std::min(byWidth, byHeight));
}

/*
 * Turns clicks and mouse moves into the corner list of an area. While drawing, the last element is
 * the moving corner, so the list's size tells which side is being drawn.
 */
#include "AreaDrawing.h"

namespace trigger {

AreaDrawing::Click AreaDrawing::LeftUp(const AreaPoint& p, std::vector<AreaPoint>& live)
{
    if (!drawing_) {
        live.assign(2, p);
        drawing_ = true;
        return Click::Started;
    }
    if (live.size() != static_cast<size_t>(kAreaPoints)) {
        live.push_back(p);
        return Click::CornerFixed;
    }
    return Click::AskToAdd;
}

void AreaDrawing::Move(AreaPoint p, std::vector<AreaPoint>& live) const
{
    if (!drawing_) return;
    // Corner 1 at (100, 200) and a mouse at (900, 260) put corner 2 at (900, 200).
    if (live.size() == 2) p.y = live[0].y;
    if (live.size() == 4) p.y = live[2].y;
    if (live.size() >= 2) live.back() = p;
}

int AreaDrawing::Finish(bool yes, std::vector<AreaPoint>& live)
{
    drawing_ = false;
    if (yes) return 1;
    live.clear();
    return 0;
}

}  // namespace trigger

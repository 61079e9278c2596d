/*
 * Fits a picture into the view and runs the small state machine that draws a polygon over it.
 * Positions come in as window pixels and are kept in per mille of the picture area, so a drawing
 * survives a change of that area. SetArea has to come first: until then clicks are ignored.
 */
#include "PolygonEditor.h"

#include "ItemLimits.h"

namespace {
const int kMargin = 6;          // 3 pixels on each side
const int kCloseDistance2 = 25; // within 5 pixels of the first point
}

bool FitViewPicture(int pw, int ph, int w, int h, PictureRect& out)
{
    if (pw <= 0 || ph <= 0) return false;
    PictureRect f = FitPicture(w - kMargin, h - kMargin, pw, ph);
    if (f.width <= 0 || f.height <= 0) return false;
    f.left += kMargin / 2;
    f.top += kMargin / 2;
    out = f;
    return true;
}

void PolygonEditor::SetArea(const PictureRect& area)
{
    area_ = area;
    if (state_ == State::NoArea) state_ = State::Idle;
}

bool PolygonEditor::ToPerMille(int mx, int my, ShapePoint& p) const
{
    if (area_.width <= 0 || area_.height <= 0) return false;
    const long long x = static_cast<long long>(mx - area_.left) * 1000 / area_.width;
    const long long y = static_cast<long long>(my - area_.top) * 1000 / area_.height;
    // The left and top edges are compared in pixels because the division truncates towards zero:
    // one pixel left of a picture 500 wide gives -1000 / 500 = -2, but at a width of 1920 it gives
    // 0 and would pass.
    if (mx < area_.left || my < area_.top || x > 1000 || y > 1000) return false;
    p.x = static_cast<std::int32_t>(x);
    p.y = static_cast<std::int32_t>(y);
    return true;
}

void PolygonEditor::ToWindow(const ShapePoint& p, int& x, int& y) const
{
    x = static_cast<int>(static_cast<long long>(p.x) * area_.width / 1000 + area_.left);
    y = static_cast<int>(static_cast<long long>(p.y) * area_.height / 1000 + area_.top);
}

PolygonEditor::Result PolygonEditor::LeftDown(int mx, int my)
{
    ShapePoint p;
    if (state_ == State::NoArea) return Result::None;
    if (state_ == State::Idle) {
        if (!ToPerMille(mx, my, p)) return Result::None;
        points_.clear();
        points_.push_back(p);
        points_.push_back(p);   // the floating point
        state_ = State::Drawing;
        return Result::Repaint;
    }
    int fx = 0, fy = 0;
    ToWindow(points_.front(), fx, fy);
    const long long dx = mx - fx, dy = my - fy;
    // Tested in pixels and before ToPerMille, so a click slightly outside the picture can still
    // close a polygon that starts at its edge. Two clicks on one spot close a single point, which
    // Applicable refuses.
    if (dx * dx + dy * dy <= kCloseDistance2) {
        points_.pop_back();
        state_ = State::Idle;
        return Result::Closed;
    }
    if (!ToPerMille(mx, my, p)) return Result::None;
    // The floating point stays where it is; the new one floats.
    points_.back() = p;
    points_.push_back(p);
    return Result::Repaint;
}

PolygonEditor::Result PolygonEditor::Move(int mx, int my)
{
    if (state_ != State::Drawing) return Result::None;
    ShapePoint p;
    // Outside the picture the floating point keeps its last place.
    if (ToPerMille(mx, my, p)) points_.back() = p;
    return Result::Repaint;
}

void PolygonEditor::Drop()
{
    // The points stay in the list until the next drawing clears them.
    if (state_ == State::Drawing) state_ = State::Idle;
}

bool PolygonEditor::Applicable(const ShapeList& points)
{
    if (points.size() < 3) return false;
    ShapeBox b;
    return ShapeFitsFrame(points, b);
}

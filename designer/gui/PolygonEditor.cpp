#include "PolygonEditor.h"

#include "ItemLimits.h"

namespace {
const int kMargin = 6;          // 3 pixels on each side
const int kCloseDistance2 = 25; // within 5 pixels of the first point
}

bool FitPicture(int pw, int ph, int w, int h, FittedPicture& out)
{
    if (pw <= 0 || ph <= 0 || w - kMargin <= 0 || h - kMargin <= 0) return false;
    const double r = static_cast<double>(pw) / ph;
    const double a = static_cast<double>(w - kMargin) / (h - kMargin);
    FittedPicture f;
    if (r <= a) {
        f.width = static_cast<int>(r * (h - kMargin));
        f.height = h - kMargin;
    } else {
        f.width = w - kMargin;
        f.height = static_cast<int>((w - kMargin) / r);
    }
    if (f.width <= 0 || f.height <= 0) return false;
    f.x = (w - f.width) / 2;
    f.y = (h - f.height) / 2;
    out = f;
    return true;
}

void PolygonEditor::SetArea(const FittedPicture& area)
{
    area_ = area;
    if (state_ == State::NoArea) state_ = State::Idle;
}

bool PolygonEditor::ToPerMille(int mx, int my, ShapePoint& p) const
{
    if (area_.width <= 0 || area_.height <= 0) return false;
    const long long x = static_cast<long long>(mx - area_.x) * 1000 / area_.width;
    const long long y = static_cast<long long>(my - area_.y) * 1000 / area_.height;
    if (mx < area_.x || my < area_.y || x > 1000 || y > 1000) return false;
    p.x = static_cast<std::int32_t>(x);
    p.y = static_cast<std::int32_t>(y);
    return true;
}

void PolygonEditor::ToWindow(const ShapePoint& p, int& x, int& y) const
{
    x = static_cast<int>(static_cast<long long>(p.x) * area_.width / 1000 + area_.x);
    y = static_cast<int>(static_cast<long long>(p.y) * area_.height / 1000 + area_.y);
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
    if (ToPerMille(mx, my, p)) points_.back() = p;
    return Result::Repaint;
}

void PolygonEditor::Drop()
{
    if (state_ == State::Drawing) state_ = State::Idle;
}

bool PolygonEditor::Applicable(const ShapeList& points)
{
    if (points.size() < 3) return false;
    ShapeBox b;
    if (!GetShapeBoundingBox(points, b)) return false;
    using namespace ItemLimits;
    return b.x1 >= kPerMilleMin && b.y1 >= kPerMilleMin && b.x2 <= kPerMilleMax && b.y2 <= kPerMilleMax &&
           b.x1 < b.x2 && b.y1 < b.y2;
}

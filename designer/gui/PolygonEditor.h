#pragma once
// The geometry of the live view, free of windows: where a picture is drawn in the client
// area, and the drawing of a lane polygon with the mouse in per mille of that picture.
#include <vector>
#include "ItemRecords.h"
#include "PictureFit.h"

// Where a picture of pw x ph is drawn in a client area of w x h: as large as it fits inside
// a black frame of 3 pixels on every side, centred. False (nothing drawn) for an empty
// picture or a client area without room inside the frame.
bool FitViewPicture(int pictureWidth, int pictureHeight, int clientWidth, int clientHeight, PictureRect& out);

class PolygonEditor {
public:
    enum class State { NoArea, Idle, Drawing };
    enum class Result { None, Repaint, Closed };

    State GetState() const { return state_; }
    // The points being drawn; the last one follows the mouse.
    const ShapeList& Points() const { return points_; }
    const PictureRect& Area() const { return area_; }

    // Where the picture was drawn last; the first drawn picture makes the editor idle.
    void SetArea(const PictureRect& area);
    // A window position in per mille of the picture; false outside 0..1000.
    bool ToPerMille(int mx, int my, ShapePoint& p) const;
    // A per-mille point in window pixels.
    void ToWindow(const ShapePoint& p, int& x, int& y) const;

    // Left button down. Closed when the click lands within 5 pixels of the first point:
    // the closed polygon (without the floating point) is then in Points() and the state is
    // idle again.
    Result LeftDown(int mx, int my);
    // Mouse movement and left button up: the floating point follows the mouse.
    Result Move(int mx, int my);
    // Another lane was chosen: the drawing is dropped.
    void Drop();

    // Whether a closed polygon may become a lane's: at least 3 points spanning a box of
    // some width and height inside 0..1000 (a one-point lane would read nothing).
    static bool Applicable(const ShapeList& points);

private:
    State state_ = State::NoArea;
    ShapeList points_;
    PictureRect area_;
};

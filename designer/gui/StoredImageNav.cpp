/*
 * Does the arithmetic of the picture viewer without touching a window: which file is current, how
 * a click changes the zoom, and which rectangles to draw. The origin and drawn size that
 * PlacePicture returns are what the next Click needs to turn a mouse position into a focus point,
 * and that focus feeds the following PlacePicture. The picture gets the top 80 percent of the
 * height, less 35 pixels, and the crop the band below.
 */
#include "StoredImageNav.h"

#include <algorithm>

void StoredImageSequence::Set(const wxString& readImage, const wxArrayString& plates, const wxArrayString& scenes)
{
    read_ = readImage;
    plates_ = plates;
    scenes_ = scenes;
    index_ = 0;
}

void StoredImageSequence::Next()
{
    ++index_;
    if (index_ >= total()) index_ = 0;
}

void StoredImageSequence::Previous()
{
    if (index_ > 0) --index_;
    else index_ = total() - 1;
}

wxString StoredImageSequence::CurrentFile() const
{
    const int p = static_cast<int>(plates_.size());
    if (index_ == 0) return read_;
    if (index_ <= p) return plates_[index_ - 1];
    // With 2 plates, index 2 gives plates_[1] and index 3 gives scenes_[0].
    return scenes_[index_ - p - 1];
}

wxString StoredImageSequence::CounterText() const
{
    return wxString::Format("IMAGES: %02d/%02d", index_ + 1, total());
}

bool ClickZoom::Click(bool left, int mx, int my, std::uint32_t now, wxPoint origin, wxSize drawn)
{
    // Unsigned subtraction keeps the elapsed time right when the tick counter wraps past zero.
    if (now - opened_ < 1000) return false;
    if (left) zoom = std::min(zoom * 2.0f, kMaxZoom);
    else zoom = zoom >= 1.9f ? zoom / 2.0f : 1.0f;
    if (drawn.x > 0 && drawn.y > 0) {
        // With origin 100 and drawn width 400, a click at 300 gives 500, the middle. The long long
        // casts keep the multiplication from overflowing.
        focusX = static_cast<int>((static_cast<long long>(mx) - origin.x) * 1000 / drawn.x);
        focusY = static_cast<int>((static_cast<long long>(my) - origin.y) * 1000 / drawn.y);
    }
    return true;
}

PicturePlacement PlacePicture(int pw, int ph, int w, int h, float zoom, int focusX, int focusY)
{
    PicturePlacement out;
    // For h = 600, H is 480 and usable 445, so the picture area runs from 35 to 480.
    const int H = static_cast<int>(0.8 * h);
    const int usable = H - 35;
    if (pw <= 0 || ph <= 0 || w <= 0 || usable <= 0) return out;
    const double ratio = static_cast<double>(ph) / pw;
    int fw, fh;
    if (ratio <= static_cast<double>(usable) / w) {
        fw = w;
        fh = static_cast<int>(w * ratio);
    } else {
        fh = usable;
        fw = static_cast<int>(usable / ratio);
    }
    const int dw = static_cast<int>(fw * zoom), dh = static_cast<int>(fh * zoom);
    if (dw <= 0 || dh <= 0) return out;
    out.drawn = wxSize(dw, dh);
    wxRect window;   // in drawn-picture pixels
    if (zoom < 1.5f) {
        out.origin = wxPoint(w / 2 - dw / 2, (H + 35) / 2 - dh / 2);
        window = wxRect(0, 0, dw, dh);
        out.target = wxRect(out.origin, out.drawn);
    } else {
        int ox = static_cast<int>(w / 2 - static_cast<long long>(focusX) * dw / 1000);
        int oy = static_cast<int>((H + 35) / 2 - static_cast<long long>(focusY) * dh / 1000);
        // The focus was put at the area's centre; these limits then stop a gap opening at the left
        // or top edge.
        ox = std::min(ox, 0);
        oy = std::min(oy, 35);
        out.origin = wxPoint(ox, oy);
        window = wxRect(-ox, 35 - oy, w, usable);
        if (window.x + window.width < dw && window.y + window.height < dh) {
            out.target = wxRect(0, 35, window.width, window.height);
        } else {
            // The window passes the picture's far edge, so it is shortened and centred. With w =
            // 800, dw = 600 and ox = 0, the width becomes 599 and the target starts at 101.
            if (window.x + window.width >= dw) window.width = dw - window.x - 1;
            if (window.y + window.height >= dh) window.height = dh - window.y - 1;
            if (window.width <= 0 || window.height <= 0) return out;
            out.target = wxRect(w / 2 - window.width / 2, (H + 35) / 2 - window.height / 2, window.width,
                                window.height);
        }
    }
    // Only the visible part is rescaled: map the window back to picture pixels.
    const int sx = static_cast<int>(static_cast<long long>(window.x) * pw / dw);
    const int sy = static_cast<int>(static_cast<long long>(window.y) * ph / dh);
    // The extra pixel makes up for the division rounding down, and the minimum keeps it inside the
    // picture.
    const int ex = static_cast<int>(std::min<long long>(pw, (static_cast<long long>(window.x) + window.width) * pw / dw + 1));
    const int ey = static_cast<int>(std::min<long long>(ph, (static_cast<long long>(window.y) + window.height) * ph / dh + 1));
    out.source = wxRect(sx, sy, std::max(ex - sx, 1), std::max(ey - sy, 1));
    return out;
}

wxRect PlaceCrop(int cw, int ch, int w, int h)
{
    // For h = 600 the band runs from 485 to 595, 110 pixels high.
    const int y0 = static_cast<int>(0.8 * h + 5), y1 = h - 5;
    const int band = y1 - y0;
    if (cw <= 0 || ch <= 0 || w <= 0 || band <= 0) return wxRect();
    int tw, th;
    if (static_cast<double>(ch) / cw <= static_cast<double>(band) / w) {
        tw = w;
        th = static_cast<int>(static_cast<long long>(ch) * w / cw);
    } else {
        th = band;
        tw = static_cast<int>(static_cast<long long>(cw) * band / ch);
    }
    if (tw <= 0 || th <= 0) return wxRect();
    return wxRect((w - tw) / 2, y0 + (band - th) / 2, tw, th);
}

wxRect ClipBox(int x, int y, int width, int height, int pw, int ph)
{
    const wxRect r = wxRect(x, y, width, height).Intersect(wxRect(0, 0, pw, ph));
    if (width <= 0 || height <= 0 || r.width <= 0 || r.height <= 0) return wxRect();
    return r;
}

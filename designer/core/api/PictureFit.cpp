/*
 * Lets the tighter side fix the scale, then halves the leftover: a 200x100 picture in an 800x600
 * window becomes 800x400 at top 100.
 */
#include "PictureFit.h"

PictureRect FitPicture(int W, int H, int w, int h)
{
    PictureRect r;
    if (W <= 0 || H <= 0) return r;
    const double a = h == 0 ? 1.0 : static_cast<double>(w) / h;
    if (a <= 0.0) return r;
    if (static_cast<double>(W) / H > a) {
        r.height = H;
        r.width = static_cast<int>(a * H);
    } else {
        r.width = W;
        r.height = static_cast<int>(W / a);
    }
    r.left = (W - r.width) / 2;
    r.top = (H - r.height) / 2;
    return r;
}

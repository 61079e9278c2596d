/*
 * Chooses the part of a lane crop to search, from the seed, the motion box or the whole crop, and
 * averages a read's score.
 */
#include "SearchWindow.h"

SearchWindow ComputeSearchWindow(int W, int H, int deltaX, int deltaY, bool seedValid,
                                 const int seed[4], bool motionRan, const int motion[4])
{
    SearchWindow r{0, 0, W, H};
    if (deltaX == 0 && deltaY == 0) {
        // whole crop
    } else if (seedValid) {
        // Integer percent: W 640 with deltaX 10 gives 64, so the window grows by 128 in width.
        const int dx = W * deltaX / 100;
        const int dy = H * deltaY / 100;
        r = {seed[0] - dx, seed[1] - dy, seed[2] + 2 * dx, seed[3] + 2 * dy};
    } else if (motionRan) {
        // widened by 30 pixels to the left and upwards only
        r = {motion[0] - 30, motion[1] - 30, motion[2] - motion[0] + 30, motion[3] - motion[1] + 30};
    }
    if (r.x < 0) r.x = 1;
    if (r.y < 0) r.y = 1;
    if (r.x + r.w >= W) r.w = W - r.x - 2;
    if (r.y + r.h >= H) r.h = H - r.y - 2;
    r.w = r.w / 4 * 4;   // truncated toward zero
    return r;
}

int ReadAverage(const wxString& plate, int score)
{
    // The empty check also keeps the division below from dividing by zero.
    if (plate.empty() || score <= 0) return 0;
    return static_cast<int>(static_cast<unsigned>(score) / static_cast<unsigned>(plate.length()));
}

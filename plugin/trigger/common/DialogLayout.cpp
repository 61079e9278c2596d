#include "DialogLayout.h"

namespace trigger {

namespace {
constexpr int kRow = 20;
PictureRect Rect(int left, int top, int width, int height) { return PictureRect{left, top, width, height}; }
}  // namespace

DialogLayout LayOutDialog(int w, int h)
{
    DialogLayout d;
    const int column = 3 * w / 4;
    const int x = column + 2;
    const int cw = w / 4 - 2;
    d.viewPanel = Rect(0, 0, column, h);
    d.controlPanel = Rect(column, 0, w / 4, h);
    d.view = Rect(2, 2, column - 2, h - 2);
    d.laneChoice = Rect(x, 0, cw, kRow);
    d.startSampling = Rect(x, 24, cw, kRow);
    d.stopSampling = Rect(x, 46, cw, kRow);
    d.pauseSampling = Rect(x, 68, cw, kRow);
    d.grid = Rect(x, 90, cw, h - 205);
    d.update = Rect(x, h - 90, cw, kRow);
    d.removeArea = Rect(x, h - 46, cw, kRow);
    d.saveExit = Rect(x, h - 24, cw, kRow);
    return d;
}

}  // namespace trigger

/*
 * Computes the dialog's rectangles from the client size and the choice's height. The upper rows
 * are placed from the top and the last three buttons from the bottom, so the grid takes up the
 * difference.
 */
#include "DialogLayout.h"

namespace trigger {

namespace {
constexpr int kRow = 20;
PictureRect Rect(int left, int top, int width, int height) { return PictureRect{left, top, width, height}; }
}  // namespace

DialogLayout LayOutDialog(int w, int h, int choiceHeight)
{
    DialogLayout d;
    const int c = choiceHeight > kRow ? choiceHeight : kRow, below = c - kRow;
    const int column = 3 * w / 4;
    const int x = column + 2;
    const int cw = w / 4 - 2;
    d.viewPanel = Rect(0, 0, column, h);
    d.controlPanel = Rect(column, 0, w / 4, h);
    d.view = Rect(2, 2, column - 2, h - 2);
    d.laneChoice = Rect(x, 0, cw, c);
    d.startSampling = Rect(x, 24 + below, cw, kRow);
    d.stopSampling = Rect(x, 46 + below, cw, kRow);
    d.pauseSampling = Rect(x, 68 + below, cw, kRow);
    // For h 600 and a choice of 30, below is 10: the grid runs from 100 to 485, 25 above the
    // update button.
    d.grid = Rect(x, 90 + below, cw, h - 205 - below);
    d.update = Rect(x, h - 90, cw, kRow);
    d.removeArea = Rect(x, h - 46, cw, kRow);
    d.saveExit = Rect(x, h - 24, cw, kRow);
    return d;
}

}  // namespace trigger

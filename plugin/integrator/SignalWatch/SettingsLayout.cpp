/*
 * Computes the settings dialog's rectangles from its client size: the choices and the first three
 * buttons are placed from the top edge, the last three from the bottom, and the grid takes the
 * height between.
 */
#include "SettingsLayout.h"

namespace signalwatch {

SettingsLayout LayOutSettings(int w, int h, int choiceHeight)
{
    SettingsLayout l;
    const int split = w * 3 / 4, column = split + 2, width = w / 4 - 2;
    // With choiceHeight 30, below is 20: lprChoice ends at 62 and start moves from 44 to 64.
    const int c = choiceHeight > 20 ? choiceHeight : 20, below = 2 * (c - 20);
    l.preview = cv::Rect(2, 2, split - 2, h - 2);
    l.leftPanel = cv::Rect(0, 0, split, h);
    l.rightPanel = cv::Rect(split, 0, w / 4, h);
    l.laneChoice = cv::Rect(column, 0, width, c);
    l.lprChoice = cv::Rect(column, c + 2, width, c);
    l.start = cv::Rect(column, 44 + below, width, 20);
    l.stop = cv::Rect(column, 66 + below, width, 20);
    l.pause = cv::Rect(column, 88 + below, width, 20);
    l.grid = cv::Rect(column, 110 + below, width, h - 185 - below);
    l.update = cv::Rect(column, h - 68, width, 20);
    l.resetWires = cv::Rect(column, h - 46, width, 20);
    l.saveExit = cv::Rect(column, h - 24, width, 20);
    return l;
}

}  // namespace signalwatch

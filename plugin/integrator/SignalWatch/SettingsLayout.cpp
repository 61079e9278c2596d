#include "SettingsLayout.h"

namespace signalwatch {

SettingsLayout LayOutSettings(int w, int h)
{
    SettingsLayout l;
    const int split = w * 3 / 4, column = split + 2, width = w / 4 - 2;
    l.preview = cv::Rect(2, 2, split - 2, h - 2);
    l.leftPanel = cv::Rect(0, 0, split, h);
    l.rightPanel = cv::Rect(split, 0, w / 4, h);
    l.laneChoice = cv::Rect(column, 0, width, 20);
    l.lprChoice = cv::Rect(column, 22, width, 20);
    l.start = cv::Rect(column, 44, width, 20);
    l.stop = cv::Rect(column, 66, width, 20);
    l.pause = cv::Rect(column, 88, width, 20);
    l.grid = cv::Rect(column, 110, width, h - 185);
    l.update = cv::Rect(column, h - 68, width, 20);
    l.resetWires = cv::Rect(column, h - 46, width, 20);
    l.saveExit = cv::Rect(column, h - 24, width, 20);
    return l;
}

}  // namespace signalwatch

#pragma once
// Where the settings dialog's children go, as a pure function of its client size: the
// preview fills the left three quarters, the controls stack in the right quarter, 20 pixels
// a row. The two choices may need more to show their text (GTK draws a choice taller than
// 20 pixels): the rows below them move down by what they take more, the grid gets shorter.
#include <opencv2/core.hpp>

namespace signalwatch {

struct SettingsLayout {
    cv::Rect preview;
    cv::Rect laneChoice, lprChoice;
    cv::Rect start, stop, pause;
    cv::Rect grid;
    cv::Rect update, resetWires, saveExit;
    cv::Rect leftPanel, rightPanel;   // the two framed background areas
};

SettingsLayout LayOutSettings(int clientWidth, int clientHeight, int choiceHeight = 20);

}  // namespace signalwatch

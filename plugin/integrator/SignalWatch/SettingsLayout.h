#pragma once
// Where the settings dialog's children go, as a pure function of its client size: the
// preview fills the left three quarters, the controls stack in the right quarter.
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

SettingsLayout LayOutSettings(int clientWidth, int clientHeight);

}  // namespace signalwatch

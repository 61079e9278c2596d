// The main window shown on the display with reads in the result list and the lane result
// view open. DORV_HOLD_WINDOW_SECONDS keeps it on screen that long (for a screenshot).
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <wx/menu.h>

#include <chrono>
#include <thread>

#include "FrameFixture.h"
#include "LaneLPRResult.h"
#include "LPRList.h"
#include "MessageIds.h"
#include "DorvTestPaths.h"

TEST_F(FrameTest, ShownWithReadsAndTheLaneResultView)
{
    const std::string photo = std::string(DORV_SHARED_DIR) + "/data/plates/eu-dev/eu1.jpg";
    cv::Mat bgr = cv::imread(photo);
    // The picture is checked before the window is made, so a machine without it skips the test
    // with nothing to undo.
    if (bgr.empty()) GTEST_SKIP() << "no " << photo;
    cv::Mat rgb;
    // OpenCV loads pictures as BGR, and the ring is given RGB; without the conversion red and blue
    // would change places on screen.
    cv::cvtColor(bgr, rgb, cv::COLOR_BGR2RGB);

    Make();
    // With the thread stopped, no report of its own can replace the status posted further down.
    StopCheckThread();
    Lane lane;
    lane.id = 1;
    lane.name = "North";
    TheProject.lanes.Add(lane);
    {
        wxMutexLocker l(SelectionMutex);
        TheProject.shownLaneId = 1;
    }
    {
        wxMutexLocker l(LaneResultMutex);
        TheProject.laneResultRing[0] = rgb;
        TheProject.laneResultPlates[0][0] = "M5XSX";
        TheProject.laneResultBoxes[0][0] = cv::Rect(396, 340, 203, 46);
        TheProject.laneResultHeights[0][0] = 31;
        TheProject.laneResultUsed[0][0] = 1;
        // Slot 0 is the one filled, and the index stands one past it.
        TheProject.laneResultIndex = 1;
    }
    frame->EnablePanes();
    frame->RefreshPanes();
    Menu(ID_MENU_LPR_OUTPUT);
    const char* plates[] = {"M5XSX", "AB123CD", "ZH44871", "GE9812A", "B-XY 123"};
    // Only the second read has 380 and "IT"; the others have 7 and "CH". The field after the
    // picture path is left empty and still has to be counted.
    for (int i = 0; i < 5; ++i)
        PostDorvMessage(frame, ID_LPR_RESULT,
                        wxString::Format("%s::North::05-03-2014 14:07:%02d.250::%s::::%d::%s::%d::396::340::203::46",
                                         plates[i], 10 + i, photo, i == 1 ? 380 : 7, i == 1 ? "IT" : "CH", i % 2));
    PostDorvMessage(frame, ID_DB_STATUS, 1);
    frame->Show();
    PostDorvMessage(frame, ID_NEW_FRAME, 1);
    RunPending();

    EXPECT_TRUE(frame->IsShownOnScreen());
    EXPECT_TRUE(frame->laneResult->IsShownOnScreen());
    EXPECT_EQ("North", frame->laneResult->combo->GetValue());
    ASSERT_EQ(5, frame->lprList->list->GetItemCount());
    // The read posted last is on top.
    EXPECT_EQ("B-XY 123", frame->lprList->list->GetItemText(0, 2));
    EXPECT_EQ("Database Connection: CONNECTED", frame->lprList->status->GetLabel());

    // Without the variable the test ends at once, as it does for a text that is not a number,
    // which atoi() turns into 0. While holding, pending events are handled every 50 ms so that the
    // window keeps painting.
    if (const char* hold = std::getenv("DORV_HOLD_WINDOW_SECONDS")) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(std::atoi(hold));
        while (std::chrono::steady_clock::now() < end) {
            RunPending();
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
}

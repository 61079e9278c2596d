// The command frame, the runtime address prompt, pane commands and check marks.
#include <wx/menu.h>

#include "FrameFixture.h"
#include "LaneLPRResult.h"
#include "ViewFrame.h"

namespace {
// Opening a menu as the toolkit reports it.
void OpenMenu(MyFrame* frame)
{
    // The event is built by hand and handled before ProcessWindowEvent returns, so check marks can
    // be read straight after OpenMenu() without a menu being on screen or RunPending() being
    // called.
    wxMenuEvent e(wxEVT_MENU_OPEN, 0, frame->fileMenu);
    e.SetEventObject(frame);
    frame->ProcessWindowEvent(e);
}
}

// The hook looks at the timer while a command is in progress, and the checks after Menu() look at
// it once the command is over. Together they show both halves, stopped and then restarted with the
// full 60000 ms.
TEST_F(FrameTest, EveryCommandRunsWithTheAccessTimerStoppedAndRestartsIt)
{
    Make();
    // This is only ever cleared, so a single command that runs with a live timer fails the check
    // after the loop. The comparison of hooks.calls in each pass keeps the flag from passing
    // merely because no command ran.
    bool stoppedDuringCommand = true;
    hooks.onCall = [&](const std::string&) {
        if (frame->accessTimer->IsRunning()) stoppedDuringCommand = false;
    };
    for (int id : {ID_MENU_LOAD_PROJECT, ID_MENU_SAVE_PROJECT, ID_MENU_IMPORT_PROJECT, ID_MENU_EXPORT_PROJECT,
                   ID_MENU_NEW_PROJECT, ID_MENU_CLOSE_PROJECT, ID_MENU_MODIFY_PROJECT, ID_MENU_LOGIN_PARAMETERS,
                   ID_MENU_BLOCK_WINDOW, ID_MENU_TEMPLATES}) {
        SCOPED_TRACE(id);
        hooks.calls.clear();
        {
            // The lock lives in its own block and is released before Menu(id). Held across the
            // call, it would block any attempt of the command to take activityMutex.
            wxMutexLocker l(TheProject.activityMutex);
            // Zeroing the tick in each pass keeps the value noted by the previous command from
            // satisfying the checks below.
            TheProject.lastActivityTick = 0;
        }
        const std::uint32_t before = TickCount();
        Menu(id);
        EXPECT_EQ((std::vector<std::string>{"RunCommand " + std::to_string(id)}), hooks.calls);
        EXPECT_TRUE(frame->accessTimer->IsRunning());
        EXPECT_EQ(60000, frame->accessTimer->GetInterval());
        wxMutexLocker l(TheProject.activityMutex);
        // The order is tested on the difference of the ticks and not with a plain comparison. Zero
        // is allowed because the command may finish within the same tick.
        EXPECT_GE(TickDiff(before, TheProject.lastActivityTick), 0) << "a command is user activity";
        // Zero is the value set before the command, so finding it here means that nothing was
        // noted, whatever the difference above came to.
        EXPECT_NE(0u, TheProject.lastActivityTick);
    }
    EXPECT_TRUE(stoppedDuringCommand);

    // Exit answered No: the window stays and the access lock keeps working.
    prompts.Expect("message", "Exit?", "no");
    Menu(ID_MENU_EXIT);
    EXPECT_FALSE(ended);
    EXPECT_TRUE(frame->accessTimer->IsRunning());
    // A confirmed Exit ends the program through the close sequence.
    prompts.Expect("message", "Exit?", "yes");
    Menu(ID_MENU_EXIT);
    EXPECT_TRUE(ended);
    // The frame object must still exist here: ending the program clears its timer pointer, but the
    // test goes on reading the frame.
    EXPECT_EQ(nullptr, frame->accessTimer);
}

TEST_F(FrameTest, RuntimeAddressPromptStartsTransfers)
{
    Make();
    struct Case {
        int id;
        const char* answer;
        const char* transfer;   // nullptr: none
        const char* address;    // runtimeAddress afterwards
    } cases[] = {
        {ID_MENU_DOWNLOAD_PROJECT, "cancel", nullptr, "10.0.0.9"},
        {ID_MENU_DOWNLOAD_PROJECT, "192.168.1.20", "StartTransfer 0 192.168.1.20", "192.168.1.20"},
        {ID_MENU_UPLOAD_PROJECT, "127.0.0.1", "StartTransfer 1 127.0.0.1", "127.0.0.1"},
        {ID_MENU_DOWNLOAD_PROJECT, "", "StartTransfer 0 ", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        // Each pass starts from the same address, so the cancel case can show that it was kept and
        // the others that it was replaced.
        TheProject.runtimeAddress = "10.0.0.9";
        hooks.calls.clear();
        prompts.Expect("text", "Runtime IP", c.answer);
        Menu(c.id);
        // A null transfer is turned into an empty list first, because a std::string must not be
        // built from a null pointer.
        EXPECT_EQ(c.transfer ? std::vector<std::string>{c.transfer} : std::vector<std::string>{}, hooks.calls);
        EXPECT_EQ(c.address, TheProject.runtimeAddress);
        EXPECT_TRUE(frame->accessTimer->IsRunning());
        // The assertion ends the test before back() is called on an empty list, which would be
        // undefined.
        ASSERT_FALSE(prompts.Asked().empty());
        EXPECT_EQ("Runtime IP", prompts.Asked().back().caption);
    }
}

TEST_F(FrameTest, PaneCommandsToggleAndCheckMarksFollowThePanes)
{
    Make();
    // Calls recorded during start-up are dropped, so that the check for an empty list further down
    // speaks only of the pane commands.
    hooks.calls.clear();
    wxMenuBar* bar = frame->GetMenuBar();
    OpenMenu(frame);
    // At start only the video source view is shown of the eight.
    for (int id : {ID_MENU_ROI_SETTINGS, ID_MENU_BOARDS, ID_MENU_TRIGGERS, ID_MENU_VIDEO_SOURCES, ID_MENU_VIDEO_VIEW,
                   ID_MENU_LPR_OUTPUT, ID_MENU_LANES, ID_MENU_POST_PROCESSORS})
        EXPECT_EQ(id == ID_MENU_VIDEO_VIEW, bar->IsChecked(id)) << id;

    // Twice "Video Source View": hidden, then shown again.
    Menu(ID_MENU_VIDEO_VIEW);
    EXPECT_FALSE(frame->aui.GetPane(frame->viewFrame).IsShown());
    Menu(ID_MENU_VIDEO_VIEW);
    EXPECT_TRUE(frame->aui.GetPane(frame->viewFrame).IsShown());

    Menu(ID_MENU_LPR_OUTPUT);
    OpenMenu(frame);
    EXPECT_TRUE(bar->IsChecked(ID_MENU_LPR_OUTPUT));
    // Closed by its caption's close button: unchecked at the next menu opening.
    frame->aui.ClosePane(frame->aui.GetPane(frame->laneResult));
    // Closing the pane does not touch the menu. The mark is stale until the next menu-open event,
    // so code that needs the real state has to ask the pane manager and not the menu.
    EXPECT_TRUE(bar->IsChecked(ID_MENU_LPR_OUTPUT));
    OpenMenu(frame);
    EXPECT_FALSE(bar->IsChecked(ID_MENU_LPR_OUTPUT));
    // Pane commands are not user activity and leave the access timer alone.
    EXPECT_TRUE(hooks.calls.empty());

    // In contrast to the pane toggles above, this command goes out through the hooks and is
    // recorded there.
    Menu(ID_MENU_ADD_ROI);
    EXPECT_EQ((std::vector<std::string>{"AddRoi"}), hooks.calls);
}

TEST_F(FrameTest, MenuBarHasTheFourMenusInOrder)
{
    Make();
    wxMenuBar* bar = frame->GetMenuBar();
    const char* titles[] = {"&File", "&Device Settings", "ROIs", "Templates"};
    // GetMenuLabel() returns the title with its mnemonic ampersand, so "&File" has to match
    // including the "&".
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(titles[i], bar->GetMenuLabel(i)) << i;
    struct Item {
        int id;
        const char* help;
        bool check;
    } items[] = {
        {ID_MENU_NEW_PROJECT, "New Project", false},        {ID_MENU_EXIT, "Stop the program", false},
        {ID_MENU_VIDEO_SOURCES, "Video Sources Management", true},
        {ID_MENU_LANES, "Gates Management", true},           {ID_MENU_POST_PROCESSORS, "Post Processors Management", true},
        {ID_MENU_ADD_ROI, "Manage ROI insertion/deletion", false},
        {ID_MENU_LPR_OUTPUT, "Show LPR Result", true},       {ID_MENU_TEMPLATES, "Templates management", false},
    };
    for (const Item& i : items) {
        wxMenuItem* item = bar->FindItem(i.id);
        // A missing item ends the test here, before the pointer is used for the help text and the
        // check kind.
        ASSERT_NE(nullptr, item) << i.id;
        EXPECT_EQ(i.help, item->GetHelp()) << i.id;
        EXPECT_EQ(i.check, item->IsCheckable()) << i.id;
    }
    // The count includes separators, so adding or removing one changes these numbers just as a
    // command does.
    EXPECT_EQ(12u, frame->fileMenu->GetMenuItemCount());
    EXPECT_EQ(6u, frame->deviceMenu->GetMenuItemCount());
    EXPECT_EQ(3u, frame->roiMenu->GetMenuItemCount());
}

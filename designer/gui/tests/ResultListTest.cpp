// The result list's rows, status texts and row activation.
#include <wx/frame.h>

#include "GuiTestSupport.h"
#include "LPRList.h"
#include "LPRPackage.h"
#include "Project.h"
#include "ScriptedPrompts.h"
#include "ShowFrameDlg.h"

namespace {
class ResultListTest : public ::testing::Test {
protected:
    // The project is global, so results left by an earlier test would otherwise show up in this
    // one's list.
    void SetUp() override
    {
        DORV_REQUIRE_WX();
        TheProject.Clear();
        SetPrompts(&prompts);
        parent = new wxFrame(nullptr, wxID_ANY, "parent");
        list = new LPRList(parent, wxDefaultPosition, wxSize(600, 400), "LPRList");
    }
    void TearDown() override
    {
        // GoogleTest calls TearDown even when SetUp ended early. Without wx the frame was not
        // created and parent is still null, so the return has to come before its first use.
        if (!WxTestEnvironment::Ready()) return;
        // The list is a child of the frame and is deleted with it. Destroy only queues a frame's
        // deletion, hence RunPending right after.
        parent->Destroy();
        RunPending();
        TheProject.Clear();
        // The pointer handed over in SetUp leads to a member of this fixture, so it is withdrawn
        // before the fixture goes. The count below then catches a scripted prompt that did not
        // come up.
        SetPrompts(nullptr);
        EXPECT_EQ(0u, prompts.Pending());
    }
    static void Add(const char* plate, const wxString& image, int direction = 0)
    {
        TheProject.AddLPRResult(plate, "Int1", image, "", 380, "IT", direction, 10, 20, 60, 15,
                                wxDateTime(5, wxDateTime::Mar, 2014, 14, 7, 9));
    }

    // What the scripted prompts report through this callback becomes a test failure.
    ScriptedPrompts prompts{[](const std::string& what) { ADD_FAILURE() << what; }};
    wxFrame* parent = nullptr;
    LPRList* list = nullptr;
};
}

TEST(ResultRows, CellTexts)
{
    // Direction 0 is incoming; the other values tried, negative ones included, are outgoing. The
    // country number is padded with zeros to three characters and the sign counts as one of them,
    // so 7 gives 007 and -1 gives -01, while 1000 is not cut.
    struct Case {
        int direction, country;
        const char* directionText;
        const char* countryText;
    } cases[] = {{0, 7, "Incoming", "007"}, {1, 380, "Outgoing", "380"}, {2, -1, "Outgoing", "-01"},
                 {-3, 1000, "Outgoing", "1000"}};
    for (const Case& c : cases) {
        LPRPackage row;
        row.time = wxDateTime(31, wxDateTime::Dec, 2025, 23, 59, 58);
        row.plate = "AB123CD";
        row.integratorName = "Gate North";
        row.imageFile = "/img/x.jpg";
        row.direction = c.direction;
        row.countryId = c.country;
        row.isoCountry = "I";
        const std::vector<wxString> cells = LPRList::RowCells(row);
        ASSERT_EQ(7u, cells.size());
        EXPECT_EQ("31/12/25 23:59:58", cells[0]);
        EXPECT_EQ("Gate North", cells[1]);
        EXPECT_EQ("AB123CD", cells[2]);
        EXPECT_EQ(c.directionText, cells[3]) << c.direction;
        EXPECT_EQ("/img/x.jpg", cells[4]);
        EXPECT_EQ(c.countryText, cells[5]) << c.country;
        EXPECT_EQ("I", cells[6]);
    }
}

TEST_F(ResultListTest, HeadingsAndEmptyList)
{
    const char* headings[] = {"Time", "Lane", "Plate", "Direction", "Image", "ID Country", "ISO Country"};
    ASSERT_EQ(7, list->list->GetColumnCount());
    for (int i = 0; i < 7; ++i) {
        wxListItem col;
        // GetColumn fills in only the parts the mask asks for; without it the heading text could
        // come back empty.
        col.SetMask(wxLIST_MASK_TEXT);
        list->list->GetColumn(i, col);
        EXPECT_EQ(headings[i], col.GetText()) << i;
    }
    EXPECT_EQ("LPR Output", list->title->GetLabel());
    list->RefreshList();
    EXPECT_EQ(0, list->list->GetItemCount());
    EXPECT_EQ("Database Connection: checking...", list->status->GetLabel());
}

TEST_F(ResultListTest, StatusTextsAndUnknownCodes)
{
    // Codes -1 and 2 share one text. The unknown code -2 reads as connected, just like 1, and the
    // call returns 0 for it too.
    struct Case {
        int code;
        const char* text;
    } cases[] = {{-1, "Database Connection: database not defined"}, {2, "Database Connection: database not defined"},
                 {0, "Database Connection: NOT CONNECTED"},         {1, "Database Connection: CONNECTED"},
                 {-2, "Database Connection: CONNECTED"}};
    for (const Case& c : cases) {
        EXPECT_EQ(0, list->SetDatabaseStatus(c.code));
        EXPECT_EQ(c.text, list->status->GetLabel()) << c.code;
    }
}

TEST_F(ResultListTest, MissingImageOpensNothing)
{
    Add("GONE1", "/nonexistent/dorv/gone.jpg");
    list->RefreshList();
    testing::internal::CaptureStdout();
    list->ActivateItem(0);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(prompts.Asked().empty());
    // POS is the place in the project's results, not the row. The list shows the newest first, so
    // row 0 of one result is 1 - 1 - 0 = 0, and row 0 of two, as in the next test, is 1.
    EXPECT_EQ("POS:0 NUM:1\nFile /nonexistent/dorv/gone.jpg does not exist\n", out);
}

TEST_F(ResultListTest, ActivatingARowOpensItsReadAndAClosedProjectEmptiesTheList)
{
    TestFolder dir;
    const std::string image = dir.file("read.png");
    wxImage(64, 48).SaveFile(image, wxBITMAP_TYPE_PNG);
    // This image does not exist, so activating the wrong row would open no dialog and leave the
    // expected prompt pending.
    Add("OLDER", "/nonexistent/older.jpg");
    Add("NEWER", wxString::FromUTF8(image.c_str()), 1);
    list->RefreshList();
    ASSERT_EQ(2, list->list->GetItemCount());
    EXPECT_EQ("NEWER", list->list->GetItemText(0, 2));
    wxString shownFile;
    // The callback runs while ActivateItem has the dialog up, the only time its file can be asked
    // for; the returned id stands in for the user's answer.
    prompts.Expect("modal", "Frame", "", [&](wxDialog& dlg) {
        shownFile = static_cast<ShowFrameDlg&>(dlg).currentFile();
        return wxID_OK;
    });
    testing::internal::CaptureStdout();
    list->ActivateItem(0);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(wxString::FromUTF8(image.c_str()), shownFile);
    // Position 0 means the output starts with this line; more may follow it.
    EXPECT_EQ(0u, out.find("POS:1 NUM:2\n")) << out;

    // The project's Close empties the recent results and rebuilds the list.
    TheProject.Clear();
    list->RefreshList();
    EXPECT_EQ(0, list->list->GetItemCount());
}

TEST_F(ResultListTest, EveryColumnHeadingShowsWhole)
{
    // The heading's text and the margins the header draws on either side of it.
    wxListCtrl* rows = list->list;
    for (int c = 0; c < rows->GetColumnCount(); ++c) {
        wxListItem column;
        column.SetMask(wxLIST_MASK_TEXT);
        rows->GetColumn(c, column);
        // A heading 40 pixels wide needs a column of at least 52. The text is measured in the
        // list's own font, so a larger font can make a fixed width fail.
        EXPECT_LE(rows->GetTextExtent(column.GetText()).x + 12, rows->GetColumnWidth(c)) << column.GetText();
    }
}

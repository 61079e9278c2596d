/*
 * Drives the real templates dialog against a templates.xml in a test folder and checks both its
 * controls and the file it saves. Typically a case composes the text with FourTemplates, writes it
 * before the dialog is constructed, since the lists are filled by then, and acts through Click,
 * Choose and Select, which send the events a user would cause. Questions are answered from the
 * prompts queue, so an answer has to be queued before the click that asks for it. Results are read
 * from the dialog's members, or from the disk through a second store that shares nothing with the
 * dialog.
 */
#include <gtest/gtest.h>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/listctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "DialogFixture.h"
#include "TemplatesDlg.h"

namespace {

// One template record in the file's own syntax, where closing tags carry a backslash instead of a
// slash. Only the number, the country and the USE flag vary; the rest is fixed because no case
// here depends on it.
std::string Block(int n, const char* iso, int use)
{
    char head[64];
    snprintf(head, sizeof head, "<TEMPLATE%03d>\n", n);
    // Copied out at once, because head is filled again below for the closing tag.
    std::string b = head;
    b += "<ID>" + std::to_string(n) + "<\\ID>\n<NUMROW>1<\\NUMROW>\n<TEMPL1>CC.NNN<\\TEMPL1>\n<TEMPL2><\\TEMPL2>\n";
    b += std::string("<ISOCOUNTRY>") + iso + "<\\ISOCOUNTRY>\n";
    b += "<IDCOUNTRY>0<\\IDCOUNTRY>\n<FFMIN>350<\\FFMIN>\n<FFMAX>750<\\FFMAX>\n";
    b += "<USE>" + std::to_string(use) + "<\\USE>\n<NUMFORB>0<\\NUMFORB>\n<NUMSUBS>0<\\NUMSUBS>\n";
    // The closing tag repeats the three-digit number of the opening one: record 4 runs from
    // TEMPLATE004 to TEMPLATE004.
    snprintf(head, sizeof head, "<\\TEMPLATE%03d>\n", n);
    return b + head;
}

// Four templates: ITA twice (one in use), FRA out of use, DEU in use.
std::string FourTemplates(int useTempl = 1, int discard = 0, int discardPerc = 40, int forceSub = 1,
                          int forceSubPerc = 60)
{
    std::ostringstream s;
    s << "<DORVANE_TEMPLATES_FILE>\n<USETEMPL>" << useTempl << "<\\USETEMPL>\n<DISCARD>" << discard
      << "<\\DISCARD>\n<DISCARDPERC>" << discardPerc << "<\\DISCARDPERC>\n<FORCESUB>" << forceSub
      << "<\\FORCESUB>\n<FORCESUBPERC>" << forceSubPerc << "<\\FORCESUBPERC>\n<NUMTEMPL>4<\\NUMTEMPL>\n";
    // The number of blocks has to agree with the NUMTEMPL of 4 written above. Their order matters
    // too: the USE vectors compared in the cases list templates 1 to 4 as ITA, FRA, ITA, DEU.
    s << Block(1, "ITA", 0) << Block(2, "FRA", 0) << Block(3, "ITA", 1) << Block(4, "DEU", 1);
    s << "<\\DORVANE_TEMPLATES_FILE>\n";
    return s.str();
}

// Reads what the control really shows, so that it can be compared with the dialog's own country
// vectors.
std::vector<wxString> Rows(wxListCtrl* list)
{
    std::vector<wxString> out;
    for (long i = 0; i < list->GetItemCount(); ++i) out.push_back(list->GetItemText(i));
    return out;
}

class TemplatesDlgTest : public DialogTest {
protected:
    std::string TemplatesFile() const { return folder.file("templates.xml"); }
    // The stream is a temporary, destroyed at the end of the statement, so the bytes are flushed
    // and the file closed before a dialog opens it. Binary mode keeps line ends as given, which
    // the byte comparisons with ReadTemplates rely on.
    void WriteTemplates(const std::string& bytes) { std::ofstream(TemplatesFile(), std::ios::binary) << bytes; }
    std::string ReadTemplates() const
    {
        std::ifstream in(TemplatesFile(), std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Parses the file afresh into a new store, so the values checked are those that reached the
    // disk and not those the dialog holds in memory.
    PlateTemplateStore Saved() const
    {
        PlateTemplateStore s;
        s.LoadTemplates(wxString::FromUTF8(TemplatesFile()));
        return s;
    }
    // The USE flags in file order, which lets one vector comparison cover all templates.
    static std::vector<int> Uses(const PlateTemplateStore& s)
    {
        std::vector<int> out;
        for (const PlateTemplateRecord& t : s.templates) out.push_back(t.use);
        return out;
    }

    // What a user can do: only enabled controls are used.
    static void Click(wxButton* button)
    {
        // A fatal assertion leaves only this helper: for a disabled button the failure is
        // recorded, no event is sent, and the calling case goes on.
        ASSERT_TRUE(button->IsEnabled()) << button->GetLabel();
        wxCommandEvent e(wxEVT_BUTTON, button->GetId());
        e.SetEventObject(button);
        // Handled synchronously, so the handler's effects, including the prompts it raised, are
        // complete when Click returns.
        button->GetEventHandler()->ProcessEvent(e);
    }
    static void Choose(wxChoice* choice, int selection)
    {
        ASSERT_TRUE(choice->IsEnabled());
        // Setting a selection from code raises no choice event in wxWidgets, so the event is built
        // and sent by hand below; without it the dependent fields would not be enabled or
        // disabled.
        choice->SetSelection(selection);
        wxCommandEvent e(wxEVT_CHOICE, choice->GetId());
        e.SetEventObject(choice);
        e.SetInt(selection);
        choice->GetEventHandler()->ProcessEvent(e);
    }
    static void Select(wxListCtrl* list, long row)
    {
        // The row is marked in the control and the event sent as well, so the dialog's handler
        // runs whether or not the platform reports selections made from code.
        list->SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
        wxListEvent e(wxEVT_LIST_ITEM_SELECTED, list->GetId());
        e.SetEventObject(list);
        e.SetIndex(row);
        list->GetEventHandler()->ProcessEvent(e);
    }
    // The state expected after each refill of the lists: no remembered selection, both arrows
    // disabled, and controls that agree with the vectors behind them. Called after a move as well
    // as after a refused duplicate.
    static void ExpectFreshLists(const TemplatesDlg& dlg)
    {
        EXPECT_EQ(-1, dlg.selectedAvailable);
        EXPECT_EQ(-1, dlg.selectedUsed);
        EXPECT_FALSE(dlg.addButton->IsEnabled());
        EXPECT_FALSE(dlg.removeButton->IsEnabled());
        EXPECT_EQ(dlg.availableCountries, Rows(dlg.availableList));
        EXPECT_EQ(dlg.usedCountries, Rows(dlg.usedList));
    }
};

}  // namespace

// Four templates give three rows on the left, because ITA is listed once, at its first appearance.
// It also reaches the right list although only one of its two templates is in use, so a single USE
// of 1 is enough for a country.
TEST_F(TemplatesDlgTest, TheFileFillsTheListsAndSettings)
{
    WriteTemplates(FourTemplates(1, 0, 40, 1, 60));
    TemplatesDlg dlg(parent);
    EXPECT_EQ("Templates Manager", dlg.GetTitle());
    EXPECT_EQ("tview", dlg.GetName());
    EXPECT_FALSE(dlg.HasFlag(wxRESIZE_BORDER));
    // 800 x 600, wider when its five labels need more (the labels' check is in the layout case).
    EXPECT_GE(dlg.GetSize().x, 800);
    EXPECT_EQ(600, dlg.GetSize().y);
    // A country whose templates are all out of use is on the left only.
    EXPECT_EQ((std::vector<wxString>{"ITA", "FRA", "DEU"}), Rows(dlg.availableList));
    EXPECT_EQ((std::vector<wxString>{"ITA", "DEU"}), Rows(dlg.usedList));
    EXPECT_EQ("Country", [&] {
        wxListItem col;
        // GetColumn fills only the parts named in the mask; without the text bit the heading would
        // not be fetched.
        col.SetMask(wxLIST_MASK_TEXT);
        dlg.usedList->GetColumn(0, col);
        return col.GetText();
    }());
    EXPECT_EQ(10, dlg.availableList->GetFont().GetPointSize());
    ExpectFreshLists(dlg);

    EXPECT_EQ(1, dlg.useChoice->GetSelection());
    EXPECT_EQ(0, dlg.discardChoice->GetSelection());
    EXPECT_EQ("40", dlg.discardThreshold->GetValue());
    EXPECT_EQ(1, dlg.substitutionChoice->GetSelection());
    EXPECT_EQ("60", dlg.substitutionThreshold->GetValue());
    EXPECT_EQ("No", dlg.useChoice->GetString(0));
    EXPECT_EQ("Yes", dlg.useChoice->GetString(1));
    EXPECT_TRUE(dlg.discardChoice->IsEnabled());
    EXPECT_FALSE(dlg.discardThreshold->IsEnabled());   // discarding is off
    // labels[2] belongs to the discard threshold and labels[4] to the substitution threshold, so a
    // label is greyed together with its field.
    EXPECT_FALSE(dlg.labels[2]->IsEnabled());
    EXPECT_TRUE(dlg.substitutionThreshold->IsEnabled());
    EXPECT_TRUE(dlg.labels[4]->IsEnabled());
    EXPECT_TRUE(dlg.exitButton->IsEnabled());
    EXPECT_TRUE(dlg.saveButton->IsEnabled());
    ExpectLocksFree();
}

TEST_F(TemplatesDlgTest, EachMoveNeedsAFreshSelection)
{
    WriteTemplates(FourTemplates());
    TemplatesDlg dlg(parent);

    Select(dlg.availableList, 1);   // FRA
    EXPECT_EQ(1, dlg.selectedAvailable);
    EXPECT_TRUE(dlg.addButton->IsEnabled());
    EXPECT_FALSE(dlg.removeButton->IsEnabled());
    Click(dlg.addButton);
    // An added country goes to the end of the right list, not to its place in the file's order:
    // FRA comes after DEU.
    EXPECT_EQ((std::vector<wxString>{"ITA", "DEU", "FRA"}), dlg.usedCountries);
    ExpectFreshLists(dlg);

    // Already in use: said so, and the lists are refilled all the same.
    prompts.Expect("message", "Country already in use", "ok");
    Select(dlg.availableList, 0);
    // A row is now selected on each side, so the check after the refusal shows that both
    // selections are dropped, not just the one the add button used.
    Select(dlg.usedList, 1);
    EXPECT_TRUE(dlg.removeButton->IsEnabled());
    Click(dlg.addButton);
    EXPECT_EQ((std::vector<wxString>{"ITA", "DEU", "FRA"}), dlg.usedCountries);
    ExpectFreshLists(dlg);

    // "<--" takes the country off the right list only.
    Select(dlg.usedList, 0);
    Click(dlg.removeButton);
    EXPECT_EQ((std::vector<wxString>{"DEU", "FRA"}), dlg.usedCountries);
    EXPECT_EQ((std::vector<wxString>{"ITA", "FRA", "DEU"}), Rows(dlg.availableList));
    ExpectFreshLists(dlg);
}

TEST_F(TemplatesDlgTest, ArrowsWithoutAValidSelectionAskForOne)
{
    WriteTemplates(FourTemplates());
    TemplatesDlg dlg(parent);
    // The buttons are disabled then; a stale selection index (the list changed under it)
    // must still be refused.
    dlg.addButton->Enable();
    dlg.removeButton->Enable();
    prompts.Expect("message", "Please select a country before", "ok");
    // Queued twice, since each of the two arrows asks on its own.
    prompts.Expect("message", "Please select a country before", "ok");
    Click(dlg.addButton);
    Click(dlg.removeButton);
    Select(dlg.usedList, 1);
    // The right list has two rows, so 7 lies past its end while still not being the -1 of no
    // selection; the handler has to check the upper bound as well.
    dlg.selectedUsed = 7;
    prompts.Expect("message", "Please select a country before", "ok");
    Click(dlg.removeButton);
    EXPECT_EQ((std::vector<wxString>{"ITA", "DEU"}), dlg.usedCountries);
    EXPECT_EQ(7, dlg.selectedUsed);   // nothing changed
}

TEST_F(TemplatesDlgTest, SavingWritesTheSettingsAndUseFromTheRightList)
{
    WriteTemplates(FourTemplates(1, 0, 40, 1, 60));
    TemplatesDlg dlg(parent);
    // Discarding starts off in this file, so its threshold can be edited only after this choice.
    Choose(dlg.discardChoice, 1);
    EXPECT_TRUE(dlg.discardThreshold->IsEnabled());
    EXPECT_TRUE(dlg.labels[2]->IsEnabled());
    // Only the leading number counts: "75x" is saved as 75.
    dlg.discardThreshold->SetValue("75x");
    dlg.substitutionThreshold->SetValue("abc");   // no leading number: 0
    Choose(dlg.substitutionChoice, 0);
    // The threshold is now disabled, yet its text is still read on saving, which is why
    // forceSubPerc is expected as 0 and not as the 60 of the file.
    EXPECT_FALSE(dlg.substitutionThreshold->IsEnabled());
    Select(dlg.usedList, 0);   // ITA out of use
    Click(dlg.removeButton);

    // "Save Changes" answered No does nothing; Yes writes and the dialog stays.
    const std::string before = ReadTemplates();
    prompts.Expect("message", "Save changes?", "no");
    // The removal of ITA and the edited settings are pending here, so an unchanged file shows that
    // the answer No held them back.
    Click(dlg.saveButton);
    EXPECT_EQ(before, ReadTemplates());
    prompts.Expect("message", "Save changes?", "yes");
    Click(dlg.saveButton);
    EXPECT_EQ("Warning", prompts.Asked().back().caption);
    const PlateTemplateStore s = Saved();
    EXPECT_EQ(1, s.useTempl);
    EXPECT_EQ(1, s.discard);
    EXPECT_EQ(75, s.discardPerc);
    EXPECT_EQ(0, s.forceSub);
    EXPECT_EQ(0, s.forceSubPerc);
    // DEU alone is left on the right, so template 4 keeps 1 while template 3, an ITA that was in
    // use, drops to 0.
    EXPECT_EQ((std::vector<int>{0, 0, 0, 1}), Uses(s));
    // The dialog's store keeps the USE it read.
    EXPECT_EQ((std::vector<int>{0, 0, 1, 1}), Uses(dlg.store));
    EXPECT_TRUE(dlg.saveButton->IsEnabled());

    // Every country removed: every template out of use.
    Select(dlg.usedList, 0);
    Click(dlg.removeButton);
    prompts.Expect("message", "Save changes?", "yes");
    Click(dlg.saveButton);
    EXPECT_EQ((std::vector<int>{0, 0, 0, 0}), Uses(Saved()));
    ExpectLocksFree();
}

TEST_F(TemplatesDlgTest, TurningTemplatesOffKeepsTheOtherSettings)
{
    // Discarding is on here, unlike the default, so both thresholds start enabled and switching
    // the templates off has something to disable.
    WriteTemplates(FourTemplates(1, 1, 40, 1, 60));
    TemplatesDlg dlg(parent);
    Choose(dlg.useChoice, 0);
    for (wxWindow* w : {(wxWindow*)dlg.labels[1], (wxWindow*)dlg.discardChoice, (wxWindow*)dlg.labels[2],
                        (wxWindow*)dlg.discardThreshold, (wxWindow*)dlg.labels[3], (wxWindow*)dlg.substitutionChoice,
                        (wxWindow*)dlg.labels[4], (wxWindow*)dlg.substitutionThreshold})
        EXPECT_FALSE(w->IsEnabled());
    // The label of the main choice stays enabled, as that choice is the way back.
    EXPECT_TRUE(dlg.labels[0]->IsEnabled());
    prompts.Expect("message", "Save changes?", "yes");
    Click(dlg.saveButton);
    PlateTemplateStore s = Saved();
    EXPECT_EQ(0, s.useTempl);
    // Disabled controls still hold their values, and these are what is written: only USETEMPL
    // differs from the file that was read.
    EXPECT_EQ(1, s.discard);
    EXPECT_EQ(40, s.discardPerc);
    EXPECT_EQ(1, s.forceSub);
    EXPECT_EQ(60, s.forceSubPerc);

    // On again: each threshold follows its own choice.
    Choose(dlg.useChoice, 1);
    // Both thresholds come back because the discard and substitution choices stayed at 1 while
    // they were disabled.
    EXPECT_TRUE(dlg.discardThreshold->IsEnabled());
    EXPECT_TRUE(dlg.substitutionThreshold->IsEnabled());
}

// Runs the dialog's real modal loop three times. The second and third dialogs can start from the
// original file or a known one because the first writes nothing and the second's result is checked
// before the third opens.
TEST_F(TemplatesDlgTest, ExitAndClosingEndTheRealModalLoopWithZero)
{
    WriteTemplates(FourTemplates());
    const std::string before = ReadTemplates();
    {
        // Exit answered No: nothing written.
        TemplatesDlg dlg(parent);
        prompts.Expect("message", "Save changes?", "no");
        bool wasModal = false;
        // ShowModal does not return until the dialog ends, so the user's actions are queued
        // beforehand and run inside its loop. The captured references stay valid, because that
        // loop finishes before the block is left.
        dlg.CallAfter([&] {
            wasModal = dlg.IsModal();
            Select(dlg.usedList, 0);
            Click(dlg.removeButton);
            Click(dlg.exitButton);
        });
        EXPECT_EQ(0, dlg.ShowModal());
        EXPECT_TRUE(wasModal);
        EXPECT_EQ(before, ReadTemplates());
    }
    {
        // Closed by the window system and answered Yes: saved, then ended.
        TemplatesDlg dlg(parent);
        prompts.Expect("message", "Save changes?", "yes");
        dlg.CallAfter([&] {
            Select(dlg.usedList, 1);   // DEU
            Click(dlg.removeButton);
            dlg.Close();
        });
        EXPECT_EQ(0, dlg.ShowModal());
        // Only ITA remains on the right, and saving marks by country: template 1, which the file
        // had out of use, becomes 1 together with template 3.
        EXPECT_EQ((std::vector<int>{1, 0, 1, 0}), Uses(Saved()));
    }
    {
        // A close that cannot be refused, even when told it may be vetoed.
        TemplatesDlg dlg(parent);
        prompts.Expect("message", "Save changes?", "no");
        // The argument false means the close is not forced, so a handler could veto it. The loop
        // has to end anyway, with the answer No skipping only the save.
        dlg.CallAfter([&] { dlg.Close(false); });
        EXPECT_EQ(0, dlg.ShowModal());
    }
    ExpectLocksFree();
}

TEST_F(TemplatesDlgTest, TheCommandShowsANewDialogOverItsParent)
{
    WriteTemplates(FourTemplates());
    wxWindow* seenParent = nullptr;
    // The callback stands in for the modal loop. The parent is noted there, while the dialog is at
    // hand, and the 0 returned is its modal result.
    prompts.Expect("modal", "Templates Manager", "", [&](wxDialog& d) {
        seenParent = d.GetParent();
        return 0;
    });
    RunTemplatesManager(parent);
    EXPECT_EQ(parent, seenParent);
}

// Three situations in sequence, each with a new dialog in its own block: no file yet, a file of
// another format under the same name, and no project folder. The first creates a file, which the
// second then overwrites with its own text.
TEST_F(TemplatesDlgTest, WithoutAProjectFolderOrTemplateFileNothingIsWritten)
{
    // No templates.xml: empty lists and the settings of a new store.
    {
        TemplatesDlg dlg(parent);
        EXPECT_TRUE(Rows(dlg.availableList).empty());
        EXPECT_TRUE(Rows(dlg.usedList).empty());
        EXPECT_EQ(0, dlg.useChoice->GetSelection());
        EXPECT_FALSE(dlg.discardChoice->IsEnabled());
        EXPECT_EQ("0", dlg.discardThreshold->GetValue());
        prompts.Expect("message", "Save changes?", "yes");
        Click(dlg.saveButton);   // a project folder without the file gets one
        // Position 0 means that the file starts with this text, so the header and the default
        // USETEMPL of 0 come first.
        EXPECT_EQ(0u, ReadTemplates().find("<DORVANE_TEMPLATES_FILE>\n<USETEMPL>0<\\USETEMPL>\n"));
    }
    // A container-code list under the same name is left alone and the user is told.
    const std::string codes = "!CCCC.NNNNNNN,ISO6346,1!\n";
    WriteTemplates(codes);
    {
        TemplatesDlg dlg(parent);
        EXPECT_TRUE(Rows(dlg.availableList).empty());
        prompts.Expect("message", "Save changes?", "yes");
        // The refusal comes after the question was answered Yes, hence the order of these two
        // entries.
        prompts.Expect("message", "Cannot save templates", "ok");
        Click(dlg.saveButton);
        EXPECT_EQ(codes, ReadTemplates());
    }
    // Before any project was open there is no folder: refused, nothing at "/templates.xml".
    TheProject.projectFolder.clear();
    {
        // Existence is compared before and after instead of expecting no file, so the case also
        // holds on a machine that has one there.
        const bool rootFileBefore = std::filesystem::exists("/templates.xml");
        TemplatesDlg dlg(parent);
        EXPECT_TRUE(Rows(dlg.availableList).empty());
        prompts.Expect("message", "Save changes?", "yes");
        prompts.Expect("message", "Cannot save templates", "ok");
        Click(dlg.saveButton);
        EXPECT_EQ(rootFileBefore, std::filesystem::exists("/templates.xml"));
    }
}

TEST_F(TemplatesDlgTest, TheDialogFollowsTheCurrentProjectFolder)
{
    TestFolder other;
    std::ofstream(other.file("templates.xml")) << FourTemplates();
    // Changed before the dialog is built, while the fixture's own folder is left without a
    // templates file.
    TheProject.projectFolder = other.wx();
    TemplatesDlg dlg(parent);
    EXPECT_EQ(3u, dlg.availableCountries.size());
    prompts.Expect("message", "Save changes?", "yes");
    Click(dlg.saveButton);
    EXPECT_TRUE(std::filesystem::exists(other.file("templates.xml")));
    // TemplatesFile() still names the fixture's folder, so a file there would mean that a path
    // other than the current project's was used.
    EXPECT_FALSE(std::filesystem::exists(TemplatesFile()));
}

TEST_F(TemplatesDlgTest, LayoutFollowsTheClientSize)
{
    // The figures for a width of 790: five columns of 148 with gaps of 10 fill the 780 between
    // margins of 5, so column 2 starts at 5 + 2 * 158 = 321. The two lists share what is left
    // after 100 for margins and arrows, (790 - 100) / 2 = 345.
    const TemplatesDlg::Rects r = TemplatesDlg::LayoutRects(790, 560);
    EXPECT_EQ(wxRect(5, 5, 148, 20), r.label[0]);
    EXPECT_EQ(wxRect(321, 27, 148, 25), r.field[2]);
    EXPECT_EQ(wxRect(637, 5, 148, 20), r.label[4]);
    EXPECT_EQ(wxRect(5, 75, 345, 455), r.availableList);
    EXPECT_EQ(wxRect(440, 75, 345, 455), r.usedList);
    EXPECT_EQ(wxRect(355, 95, 80, 25), r.add);
    EXPECT_EQ(wxRect(355, 125, 80, 25), r.remove);
    EXPECT_EQ(wxRect(5, 533, 385, 25), r.save);
    EXPECT_EQ(wxRect(400, 533, 385, 25), r.exit);
    // Labels 24 and fields 34 high: the lists and their buttons move down 13 pixels.
    const TemplatesDlg::Rects tall = TemplatesDlg::LayoutRects(790, 560, 24, 34);
    // The field starts 2 below its label, 5 + 24 + 2 = 31. The shift of 13 is 4 from the label and
    // 9 from the field, and the lists lose the same 13 in height, 455 to 442, as their lower edge
    // stays at 530.
    EXPECT_EQ(wxRect(5, 31, 148, 34), tall.field[0]);
    EXPECT_EQ(wxRect(5, 88, 345, 442), tall.availableList);
    EXPECT_EQ(wxRect(355, 108, 80, 25), tall.add);
    // The bottom row is placed from the window's lower edge, so taller labels do not move it.
    EXPECT_EQ(r.save, tall.save);
    // Too small a window: no negative sizes.
    const TemplatesDlg::Rects tiny = TemplatesDlg::LayoutRects(40, 50);
    // By the same arithmetic the width would be (40 - 100) / 2 = -30; it is held at 0.
    EXPECT_EQ(0, tiny.availableList.width);
    EXPECT_EQ(0, tiny.availableList.height);

    WriteTemplates(FourTemplates());
    TemplatesDlg dlg(parent);
    dlg.Show();
    // Lets the size events caused by Show take effect before any rectangle is read.
    RunPending();
    const wxSize c = dlg.GetClientSize();
    // Calculated with the heights the dialog measured, because label and field heights vary with
    // platform and font.
    const TemplatesDlg::Rects placed = TemplatesDlg::LayoutRects(c.x, c.y, dlg.labelHeight, dlg.fieldHeight);
    EXPECT_EQ(placed.usedList, dlg.usedList->GetRect());
    EXPECT_EQ(placed.exit, dlg.exitButton->GetRect());
    EXPECT_EQ(placed.usedList.width, dlg.usedList->GetColumnWidth(0));
    // Every label whole on its row, every field as tall as the toolkit draws it.
    for (wxStaticText* label : dlg.labels) {
        EXPECT_LE(label->GetTextExtent(label->GetLabel()).x, label->GetSize().x) << label->GetLabel();
        EXPECT_GE(label->GetSize().y, label->GetBestSize().y) << label->GetLabel();
    }
    for (wxWindow* field : {static_cast<wxWindow*>(dlg.useChoice), static_cast<wxWindow*>(dlg.discardThreshold)})
        EXPECT_GE(field->GetSize().y, field->GetBestSize().y);
    dlg.Hide();
}

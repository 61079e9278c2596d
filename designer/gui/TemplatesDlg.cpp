/*
 * Edits the country selection and settings of the open project's plate templates. The constructor
 * loads the store, derives the two country vectors from it and builds the controls from its
 * values; from then on edits live in usedCountries and in the controls until RunSaveSteps copies
 * them back and writes the file. The list rows mirror the vectors by index, so a change to a
 * vector must be followed by RefreshCountryLists, which also drops the old selection. Save, Exit
 * and closing the window all ask before writing.
 */
#include "TemplatesDlg.h"

#include <algorithm>

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/intl.h>
#include <wx/listctrl.h>
#include <wx/msgdlg.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/valtext.h>

#include "PaneLayout.h"
#include "Project.h"
#include "TaggedText.h"
#include "TextFit.h"
#include "UiPrompts.h"

namespace {

// The comparison is exact, so codes that differ in case count as different countries.
bool Holds(const std::vector<wxString>& list, const wxString& code)
{
    return std::find(list.begin(), list.end(), code) != list.end();
}

// Row i shows rows[i], which lets the selection handlers use a list index directly as a vector
// index.
void FillList(wxListCtrl* list, const std::vector<wxString>& rows)
{
    list->DeleteAllItems();
    for (size_t i = 0; i < rows.size(); ++i) list->InsertItem((long)i, rows[i]);
}

}  // namespace

TemplatesDlg::TemplatesDlg(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, _("Templates Manager"), wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxMINIMIZE_BOX | wxMAXIMIZE_BOX, "tview")
{
    // Loading has to come first: the country vectors and the starting values of the controls are
    // both taken from the store.
    store.LoadTemplates(PlateTemplateStore::PathIn(TheProject.projectFolder));
    BuildCountryLists();
    CreateControls();
    // Five columns of settings: each as wide as the longest label, whole, needs.
    int labelWidth = 0;
    for (wxStaticText* l : labels) labelWidth = std::max(labelWidth, l->GetTextExtent(l->GetLabel()).x + 4);
    wxWindow* fields[5] = {useChoice, discardChoice, discardThreshold, substitutionChoice, substitutionThreshold};
    for (int i = 0; i < 5; ++i) {
        // One height serves all five columns, so the tallest label and the tallest field decide
        // and the rows stay aligned.
        labelHeight = std::max(labelHeight, FitHeight(labels[i], 20));
        fieldHeight = std::max(fieldHeight, FitHeight(fields[i], 25));
    }
    SetSize(800, 600);
    // Each column loses 10 pixels to its margins in LayoutRects. A longest label of 190 pixels
    // needs a client width of 5 * 200 = 1000, so the 800 pixel window is widened.
    if (GetClientSize().x < 5 * (labelWidth + 10)) SetClientSize(5 * (labelWidth + 10), GetClientSize().y);
    CentreOnScreen(wxBOTH);
    // Needs the lists and buttons that CreateControls made, and runs before the selection events
    // are bound.
    RefreshCountryLists();

    Bind(wxEVT_CLOSE_WINDOW, &TemplatesDlg::OnClose, this);
    Bind(wxEVT_PAINT, &TemplatesDlg::OnPaint, this);
    Bind(wxEVT_SIZE, &TemplatesDlg::OnSize, this);
    Bind(wxEVT_LIST_ITEM_SELECTED, &TemplatesDlg::OnListSelected, this, ID_AVAILABLE_LIST);
    Bind(wxEVT_LIST_ITEM_SELECTED, &TemplatesDlg::OnListSelected, this, ID_USED_LIST);
    for (int id : {ID_USE_CHOICE, ID_DISCARD_CHOICE, ID_SUBSTITUTION_CHOICE})
        Bind(wxEVT_CHOICE, &TemplatesDlg::OnCommand, this, id);
    for (int id : {ID_EXIT, ID_SAVE, ID_ADD, ID_REMOVE}) Bind(wxEVT_BUTTON, &TemplatesDlg::OnCommand, this, id);
    ApplyLayout();
}

TemplatesDlg::~TemplatesDlg() = default;

void TemplatesDlg::CreateControls()
{
    const wxFont listFont(10, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL);
    // Created in tab order.
    usedList = new wxListCtrl(this, ID_USED_LIST, wxDefaultPosition, wxDefaultSize, wxLC_REPORT | wxLC_SINGLE_SEL);
    availableList =
        new wxListCtrl(this, ID_AVAILABLE_LIST, wxDefaultPosition, wxDefaultSize, wxLC_REPORT | wxLC_SINGLE_SEL);
    for (wxListCtrl* list : {usedList, availableList}) {
        list->SetFont(listFont);
        list->InsertColumn(0, _("Country"));
    }
    wxArrayString noYes;
    noYes.Add(_("No"));
    noYes.Add(_("Yes"));
    auto label = [this](const wxString& text) {
        // Cut with an ellipsis rather than wrapped into a second line the row has no room for.
        return new wxStaticText(this, wxID_ANY, text, wxDefaultPosition, wxDefaultSize,
                                wxALIGN_CENTRE_HORIZONTAL | wxST_NO_AUTORESIZE | wxST_ELLIPSIZE_END);
    };
    auto choice = [&](int id, int value) {
        wxChoice* c = new wxChoice(this, id, wxDefaultPosition, wxDefaultSize, noYes);
        // The readers take any nonzero value as Yes.
        c->SetSelection(value != 0 ? 1 : 0);
        return c;
    };
    auto number = [this](int value) {
        return new wxTextCtrl(this, wxID_ANY, wxString::Format("%d", value), wxDefaultPosition, wxDefaultSize, 0,
                              wxTextValidator(wxFILTER_NUMERIC));
    };
    labels[0] = label(_("Use Template"));
    useChoice = choice(ID_USE_CHOICE, store.useTempl);
    labels[1] = label(_("Discard res. if templ. not found"));
    discardChoice = choice(ID_DISCARD_CHOICE, store.discard);
    labels[2] = label(_("Discard Min. Th. (%)"));
    discardThreshold = number(store.discardPerc);
    labels[3] = label(_("Force character substitution"));
    substitutionChoice = choice(ID_SUBSTITUTION_CHOICE, store.forceSub);
    labels[4] = label(_("Substitution Min. Th. (%)"));
    substitutionThreshold = number(store.forceSubPerc);
    addButton = new wxButton(this, ID_ADD, "-->");
    removeButton = new wxButton(this, ID_REMOVE, "<--");
    exitButton = new wxButton(this, ID_EXIT, _("Exit"));
    saveButton = new wxButton(this, ID_SAVE, _("Save Changes"));
    // Nothing is selected yet; OnListSelected enables each button once its own list has a
    // selection.
    addButton->Disable();
    removeButton->Disable();

    // Comes last because it reads the three choices and enables or disables labels and fields that
    // must already exist.
    EnableSettings();
}

void TemplatesDlg::BuildCountryLists()
{
    // The moves empty the local result, which is not used again.
    TemplateCountries countries = CountriesOf(store.templates);
    availableCountries = std::move(countries.available);
    usedCountries = std::move(countries.used);
}

void TemplatesDlg::RefreshCountryLists()
{
    FillList(availableList, availableCountries);
    // After a rebuild an old index could name another country or lie past the end, so both
    // selections return to -1 and both buttons are disabled until a new row is picked.
    selectedAvailable = -1;
    FillList(usedList, usedCountries);
    selectedUsed = -1;
    addButton->Disable();
    removeButton->Disable();
}

// Works from its arguments alone, without any control, so the same sizes give the same rectangles.
TemplatesDlg::Rects TemplatesDlg::LayoutRects(int w, int h, int labelHeight, int fieldHeight)
{
    Rects r;
    // For w = 800 each column is 160 wide: labels start at 5, 165, 325 and so on, and are 150
    // wide.
    const int c = w / 5;
    // Taller labels or fields than their 20 and 25 pixels move the rows below them down.
    const int lh = labelHeight > 20 ? labelHeight : 20, fh = fieldHeight > 25 ? fieldHeight : 25;
    // With a label height of 26 and a field height of 30 this is 6 + 5 = 11. The lists then start
    // at 86 instead of 75 and are 11 shorter, so their bottom stays at h - 30, above the Save and
    // Exit row at h - 27.
    const int below = (lh - 20) + (fh - 25);
    for (int i = 0; i < 5; ++i) {
        const int x = (i * w) / 5 + 5;
        r.label[i] = LayoutRect(x, 5, c - 10, lh);
        r.field[i] = LayoutRect(x, 7 + lh, c - 10, fh);
    }
    // For w = 800 the lists cover 5 to 355 and 445 to 795, leaving the middle for the Add and
    // Remove buttons at 360 to 440.
    r.availableList = LayoutRect(5, 75 + below, w / 2 - 50, h - 105 - below);
    r.usedList = LayoutRect(w / 2 + 45, 75 + below, w / 2 - 50, h - 105 - below);
    r.add = LayoutRect(w / 2 - 40, 95 + below, 80, 25);
    r.remove = LayoutRect(w / 2 - 40, 125 + below, 80, 25);
    r.save = LayoutRect(5, h - 27, w / 2 - 10, 25);
    r.exit = LayoutRect(w / 2 + 5, h - 27, w / 2 - 10, 25);
    return r;
}

void TemplatesDlg::ApplyLayout()
{
    const wxSize size = GetClientSize();
    const Rects r = LayoutRects(size.x, size.y, labelHeight, fieldHeight);
    // Must keep the same order as the labels array, because label and field i share column i.
    wxWindow* fields[5] = {useChoice, discardChoice, discardThreshold, substitutionChoice, substitutionThreshold};
    for (int i = 0; i < 5; ++i) {
        labels[i]->SetSize(r.label[i]);
        fields[i]->SetSize(r.field[i]);
    }
    PlaceScrolled(availableList, r.availableList);
    PlaceScrolled(usedList, r.usedList);
    // Only on a change: setting a column marks the list for a new layout, which holds back
    // drawing its rows, and this runs on every paint.
    if (availableList->GetColumnWidth(0) != r.availableList.width)
        availableList->SetColumnWidth(0, r.availableList.width);
    if (usedList->GetColumnWidth(0) != r.usedList.width) usedList->SetColumnWidth(0, r.usedList.width);
    addButton->SetSize(r.add);
    removeButton->SetSize(r.remove);
    saveButton->SetSize(r.save);
    exitButton->SetSize(r.exit);
}

void TemplatesDlg::OnPaint(wxPaintEvent& event)
{
    ApplyLayout();
    // Skipping lets the normal paint handling run after the layout.
    event.Skip();
}

void TemplatesDlg::OnSize(wxSizeEvent& event)
{
    // Only asks for a repaint; the paint handler then places the controls for the new size. The
    // false leaves the background unerased.
    Refresh(false);
    event.Skip();
}

void TemplatesDlg::OnListSelected(wxListEvent& event)
{
    TheProject.TouchActivity();
    if (event.GetId() == ID_AVAILABLE_LIST) {
        // The two lists keep separate selections, so picking a row here leaves the other list's
        // selection and button as they were.
        selectedAvailable = (int)event.GetIndex();
        addButton->Enable();
    } else if (event.GetId() == ID_USED_LIST) {
        selectedUsed = (int)event.GetIndex();
        removeButton->Enable();
    }
}

void TemplatesDlg::EnableSettings()
{
    // The selection is -1 when nothing is chosen, and the test for more than 0 counts that as No.
    const bool use = useChoice->GetSelection() > 0;
    const bool discard = discardChoice->GetSelection() > 0;
    const bool substitute = substitutionChoice->GetSelection() > 0;
    for (wxWindow* w : {(wxWindow*)labels[1], (wxWindow*)discardChoice, (wxWindow*)labels[3],
                        (wxWindow*)substitutionChoice})
        w->Enable(use);
    // A threshold needs both its own choice and the template switch on Yes. With use on No, both
    // thresholds are disabled whatever the other choices say; their values are kept and still
    // saved.
    labels[2]->Enable(use && discard);
    discardThreshold->Enable(use && discard);
    labels[4]->Enable(use && substitute);
    substitutionThreshold->Enable(use && substitute);
}

bool TemplatesDlg::AskSave()
{
    return Prompts().Message(_("Save changes?"), _("Warning"), wxYES_NO, nullptr) == wxYES;
}

void TemplatesDlg::RunSaveSteps()
{
    // Stores the selection index, so a loaded value such as 5, shown as Yes, is saved as 1.
    store.useTempl = useChoice->GetSelection();
    store.discard = discardChoice->GetSelection();
    store.discardPerc = ParseLeadingInt(discardThreshold->GetValue());
    store.forceSub = substitutionChoice->GetSelection();
    store.forceSubPerc = ParseLeadingInt(substitutionThreshold->GetValue());
    // A failed write is reported here and not returned, so the callers carry on the same way in
    // both cases, and Exit still closes the dialog.
    if (!store.SaveTemplates(PlateTemplateStore::PathIn(TheProject.projectFolder), usedCountries))
        Prompts().Message(_("Cannot save templates"), wxMessageBoxCaptionStr, wxOK | wxICON_ERROR, nullptr);
}

void TemplatesDlg::OnCommand(wxCommandEvent& event)
{
    TheProject.TouchActivity();
    switch (event.GetId()) {
    case ID_ADD:
        // Checked again although the button is disabled without a selection, because the index is
        // about to be used on the vector.
        if (selectedAvailable < 0 || selectedAvailable >= (int)availableCountries.size()) {
            Prompts().Message(_("Please select a country before"), wxMessageBoxCaptionStr, wxOK, nullptr);
            return;
        }
        // Adding copies the code and leaves the available list whole, so a country can already be
        // in use; refusing it keeps usedCountries free of duplicates. The refresh below runs in
        // both cases and clears the selection.
        if (Holds(usedCountries, availableCountries[selectedAvailable]))
            Prompts().Message(_("Country already in use"), wxMessageBoxCaptionStr, wxOK, nullptr);
        else
            usedCountries.push_back(availableCountries[selectedAvailable]);
        RefreshCountryLists();
        break;
    case ID_REMOVE:
        if (selectedUsed < 0 || selectedUsed >= (int)usedCountries.size()) {
            Prompts().Message(_("Please select a country before"), wxMessageBoxCaptionStr, wxOK, nullptr);
            return;
        }
        // Removes it from the used list only; the country is still listed as available and can be
        // added again.
        usedCountries.erase(usedCountries.begin() + selectedUsed);
        RefreshCountryLists();
        break;
    case ID_USE_CHOICE:
    case ID_DISCARD_CHOICE:
    case ID_SUBSTITUTION_CHOICE: EnableSettings(); break;
    case ID_EXIT:
    case ID_SAVE:
        // Answering No skips the save but does not cancel: Exit still ends the dialog, while Save
        // leaves it open with the edits in place.
        if (AskSave()) RunSaveSteps();
        if (event.GetId() == ID_EXIT && IsModal()) EndModal(0);
        break;
    default: break;
    }
}

void TemplatesDlg::OnClose(wxCloseEvent&)
{
    // EndModal may only be called while the dialog is modal, so a dialog shown any other way is
    // hidden instead.
    TheProject.TouchActivity();
    if (AskSave()) RunSaveSteps();
    // Closing cannot be refused.
    if (IsModal())
        EndModal(0);
    else
        Hide();
}

void RunTemplatesManager(wxWindow* parent)
{
    TheProject.TouchActivity();
    // The dialog lives on the stack: it must be modal here, and unsaved edits vanish with it on
    // return.
    TemplatesDlg dlg(parent);
    Prompts().RunModal(dlg);
}

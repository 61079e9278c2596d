#pragma once
// "Templates Manager": which countries' plate templates are in use and the five template
// settings of the open project, read from and saved to its "templates.xml". Templates
// themselves are not edited here. Shown modally; ends with 0.
#include <vector>
#include <wx/dialog.h>
#include "PlateTemplateStore.h"

class wxButton;
class wxChoice;
class wxListCtrl;
class wxListEvent;
class wxStaticText;
class wxTextCtrl;

class TemplatesDlg : public wxDialog {
public:
    enum {
        ID_AVAILABLE_LIST = 6088,
        ID_USED_LIST = 6089,
        ID_USE_CHOICE = 6111,
        ID_DISCARD_CHOICE = 6112,
        ID_SUBSTITUTION_CHOICE = 6113,
        ID_ADD = 6072,
        ID_REMOVE = 6073,
        ID_EXIT = 6057,
        ID_SAVE = 6069,
    };

    explicit TemplatesDlg(wxWindow* parent);
    ~TemplatesDlg() override;

    PlateTemplateStore store;
    std::vector<wxString> availableCountries;   // every country with a template, once, in template order
    std::vector<wxString> usedCountries;        // the countries in use, once each
    int selectedAvailable = -1;
    int selectedUsed = -1;

    wxListCtrl* usedList = nullptr;
    wxListCtrl* availableList = nullptr;
    // Column labels: Use Template, Discard..., Discard Min. Th., Force..., Substitution Min. Th.
    wxStaticText* labels[5] = {};
    wxChoice* useChoice = nullptr;
    wxChoice* discardChoice = nullptr;
    wxTextCtrl* discardThreshold = nullptr;
    wxChoice* substitutionChoice = nullptr;
    wxTextCtrl* substitutionThreshold = nullptr;
    wxButton* addButton = nullptr;
    wxButton* removeButton = nullptr;
    wxButton* exitButton = nullptr;
    wxButton* saveButton = nullptr;

    struct Rects {
        wxRect label[5], field[5];
        wxRect availableList, usedList, add, remove, save, exit;
    };
    // Where the controls go for a client area of width by height, with the labels' and the
    // fields' rows as high as their texts need.
    static Rects LayoutRects(int width, int height, int labelHeight = 20, int fieldHeight = 25);
    int labelHeight = 20, fieldHeight = 25;

private:
    void CreateControls();
    void BuildCountryLists();
    void RefreshCountryLists();
    void ApplyLayout();
    void EnableSettings();
    void RunSaveSteps();
    bool AskSave();

    void OnClose(wxCloseEvent& event);
    void OnPaint(wxPaintEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnListSelected(wxListEvent& event);
    void OnCommand(wxCommandEvent& event);
};

// The Templates command: a new dialog over parent, shown modally through the prompts.
void RunTemplatesManager(wxWindow* parent);

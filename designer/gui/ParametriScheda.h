#pragma once
// The one settings dialog for every plug-in without a dialog of its own: a property grid
// built from the plug-in's settings description, whose "Update" writes the settings answer
// into text. With a name row it also edits the item's name (editedName). Shown through
// Prompts().RunModal; callers test the result for 1. Used unshown too: set rows by
// parameter name, then WriteAnswer.
#include <wx/arrstr.h>
#include <wx/dialog.h>
#include "PluginSettingsText.h"

class wxButton;
class wxPGProperty;
class wxPropertyGrid;
class wxPropertyGridEvent;

class ParametriScheda : public wxDialog {
public:
    enum { ID_GRID = 6075, ID_UPDATE = 99, ID_CANCEL = 100 };

    ParametriScheda(wxWindow* parent, const wxString& description, const wxPoint& pos = wxDefaultPosition,
                    const wxSize& size = wxDefaultSize);
    ParametriScheda(wxWindow* parent, const wxString& description, const wxString& nameRowLabel,
                    const wxString& nameRowValue, const wxPoint& pos = wxDefaultPosition,
                    const wxSize& size = wxDefaultSize);
    ~ParametriScheda() override;

    wxString text;              // the description; the answer after a confirmed "Update"
    ArrayParametro params;
    bool nameRowMode = false;
    wxString nameRowLabel;
    wxString nameRowValue;
    wxString editedName;        // the name row's text at "Update"
    wxArrayInt pinKinds;        // ParameterKind of pin parameter k at index k
    wxPropertyGrid* grid = nullptr;
    wxButton* updateButton = nullptr;
    wxButton* cancelButton = nullptr;

    struct Rects {
        wxRect grid, update, cancel;
    };
    static Rects LayoutRects(int width, int height);

    // Writes the answer from the rows into text (and editedName). Refuses, with a warning
    // and nothing changed, a value or name holding "<\", which would shift later values.
    bool CommitAnswer();
    // The unshown use: "Update" without a modal loop.
    void WriteAnswer();
    // The row of the value parameter named name, with its kind; null when the description
    // has none (headers and pin pairs carry no single value).
    wxPGProperty* FindValueRow(const wxString& name, ParameterKind* kind = nullptr);

private:
    void ParseDescription();
    void BuildGrid();
    void ApplyLayout();
    // The pins of the board with that id of a pin kind, "NO PIN" first; under BoardsMutex.
    void PinChoices(int boardId, int kind, wxArrayString& labels, wxArrayInt& values);

    void OnSize(wxSizeEvent& event);
    void OnClose(wxCloseEvent& event);
    void OnCancel(wxCommandEvent& event);
    void OnUpdate(wxCommandEvent& event);
    void OnBoardChanged(wxPropertyGridEvent& event);
};

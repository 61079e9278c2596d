#pragma once
// The lane settings grid that the add-lane dialog and the lane editing pane share: the same
// rows, property names, kinds and choice values, with each form's own first category, labels
// and initial values; the item choices; and the form read back for the checks.
#include <cstdint>
#include <wx/propgrid/propgrid.h>
#include <wx/string.h>

#include "LaneSettings.h"

struct LaneRowSetup {
    wxString firstLabel;         // first category
    wxString firstName;          // its property name; empty: the label
    long id = 1;
    wxString bufferLabel;
    long bufferLen = 5;
    wxString shape;
    int frameDim = 1;
    wxString minLabel, maxLabel;
    long minCar = 18, maxCar = 50, droix = 10, droiy = 20;
    wxString cameraCategory;     // property name of the "Camera" category
    wxPGChoices cameras, triggers, integrators;
    int camera = 0, trigger = 0, integrator = 0;   // initial values of the three choices
};

// The add-lane dialog's rows and the lane pane's, with the item lists as they are now.
LaneRowSetup NewLaneRows();
LaneRowSetup LanePaneRows();

// Creates the grid: splitter kept centred, Enter moves to the next row.
wxPropertyGrid* CreateLaneGrid(wxWindow* parent, int id);
void AppendLaneRows(wxPropertyGrid* grid, const LaneRowSetup& setup);

// The loaded LPR plug-ins' types valued by their position in the list.
wxPGChoices LprTypeChoices();
// Every camera, trigger or integrator valued by its id, after a "none" entry (-1) unless
// none is empty.
wxPGChoices CameraChoices(const wxString& none);
wxPGChoices TriggerChoices(const wxString& none);
wxPGChoices IntegratorChoices(const wxString& none);

// Replaces a choice row's entries and chooses the entry valued value: none is chosen when
// no entry carries it.
void SetRowChoices(wxPropertyGrid* grid, const char* name, const wxPGChoices& choices, int value);
// Chooses the entry whose text is text; false (choice untouched) when there is none.
bool ChooseRowByText(wxPropertyGrid* grid, const char* name, const wxString& text);
// The chosen entry's value, or -1 when none is chosen.
int ChosenValue(wxPropertyGrid* grid, const char* name);

// What the checks need of the grid.
LaneForm ReadLaneForm(wxPropertyGrid* grid);

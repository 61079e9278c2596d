/*
 * Measures the controls that already stand on a pane and turns their needs into a pane height at
 * which grid and list both show their rows. MeasurePaneTexts looks at direct children only; its
 * result is the input of PaneHeightFor, which takes the larger of two demands.
 */
#include "PaneRoom.h"

#include <algorithm>

#include <wx/button.h>
#include <wx/listctrl.h>
#include <wx/propgrid/propgrid.h>

#include "TextFit.h"

PaneTexts MeasurePaneTexts(wxWindow* pane)
{
    PaneTexts t;
    for (wxWindow* child : pane->GetChildren()) {
        if (auto* button = dynamic_cast<wxButton*>(child)) {
            t.width = std::max(t.width, FitWidth(button, 0));
        } else if (auto* grid = dynamic_cast<wxPropertyGrid*>(child)) {
            t.width = std::max(t.width, GridWidthForLabels(grid));
            int rows = 0;
            for (wxPropertyGridIterator it = grid->GetIterator(wxPG_ITERATE_VISIBLE); !it.AtEnd(); ++it) ++rows;
            t.gridRows = std::max(t.gridRows, rows * RowHeight(grid) + 2);
        } else if (auto* list = dynamic_cast<wxListCtrl*>(child)) {
            // A report list's heading and three rows.
            t.listRows = std::max(t.listRows, 4 * RowHeight(list));
        }
    }
    return t;
}

int PaneHeightFor(const PaneTexts& t, int gridPercent, int fixedRows)
{
    // Both divisions round up, because the layout rounds the share down: 100 pixels of rows at 35
    // % give 10034 / 35 = 286, and 35 % of 286 is 100 again. gridPercent must lie between 1 and
    // 99.
    const int forGrid = (t.gridRows * 100 + gridPercent - 1) / gridPercent;
    const int rest = 100 - gridPercent;
    const int forList = ((fixedRows + t.listRows) * 100 + rest - 1) / rest;
    return std::max(forGrid, forList);
}

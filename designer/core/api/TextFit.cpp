#include "TextFit.h"

#include <algorithm>

#include <wx/dcclient.h>
#include <wx/listctrl.h>
#include <wx/propgrid/propgrid.h>
#include <wx/settings.h>

int FitHeight(const wxWindow* control, int least) { return std::max(least, control->GetBestSize().y); }

int FitWidth(const wxWindow* control, int least) { return std::max(least, control->GetBestSize().x); }

int GridLabelWidth(wxPropertyGrid* grid)
{
    wxClientDC dc(grid);
    dc.SetFont(grid->GetFont());
    const int indent = grid->GetFontHeight();   // each level of nesting, as the grid indents it
    int widest = 0;
    for (wxPropertyGridIterator it = grid->GetIterator(wxPG_ITERATE_NORMAL); !it.AtEnd(); ++it) {
        const wxPGProperty* p = *it;
        // A category's caption spans both columns: it asks for no label column.
        if (p->IsCategory()) continue;
        const int depth = static_cast<int>(p->GetDepth()) - 1;
        widest = std::max(widest, dc.GetTextExtent(p->GetLabel()).x + depth * indent);
    }
    // The margin on the left, the label's inner padding and the splitter's own pixels.
    return widest + grid->GetMarginWidth() + 2 * wxPG_XBEFORETEXT + 4;
}

int GridWidthForLabels(wxPropertyGrid* grid)
{
    return 2 * GridLabelWidth(grid) + wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, grid);
}

void FitColumnHeadings(wxListCtrl* list)
{
    for (int c = 0; c < list->GetColumnCount(); ++c) {
        const int width = list->GetColumnWidth(c);
        list->SetColumnWidth(c, wxLIST_AUTOSIZE_USEHEADER);
        if (list->GetColumnWidth(c) < width) list->SetColumnWidth(c, width);
    }
}

#include "TextFit.h"

#include <algorithm>

#include <wx/dcclient.h>
#include <wx/listctrl.h>
#include <wx/propgrid/propgrid.h>
#include <wx/scrolbar.h>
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

int RowHeight(const wxWindow* control)
{
    if (const auto* grid = dynamic_cast<const wxPropertyGrid*>(control)) return grid->GetRowHeight();
    return control->GetCharHeight() + 10;
}

namespace {
// The least length GTK lays a scroll bar out in under the running theme, as it measures one.
int ScrollBarLength(wxWindow* parent)
{
    static int length = 0;
    if (!length) {
        auto* bar = new wxScrollBar;
        bar->Hide();
        bar->Create(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxSB_VERTICAL);
        length = std::max(1, bar->GetBestSize().y);
        bar->Destroy();
    }
    return length;
}
}  // namespace

void PlaceScrolled(wxWindow* control, const wxRect& where)
{
    const int bar = ScrollBarLength(control->GetParent()) + control->GetWindowBorderSize().y;
    const int least = std::max(RowHeight(control), bar);
    const bool room = where.width >= least && where.height >= least;
    // Hidden before it shrinks and sized before it shows, so GTK never lays it out too small.
    if (!room && control->IsShown()) control->Hide();
    control->SetSize(where.x, where.y, std::max(where.width, 0), std::max(where.height, 0));
    if (room && !control->IsShown()) control->Show();
}

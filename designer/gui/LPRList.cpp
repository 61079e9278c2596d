/*
 * Shows the latest plate reads as rows and opens the stored picture of an activated one.
 * RefreshList copies the end of the project's recent results into the list under ResultsMutex and
 * gives each row its index in that container; ActivateItem uses the index to find the read again.
 * The children are placed during painting, so a size change merely requests a repaint.
 */
#include "LPRList.h"

#include <algorithm>
#include <cstdio>

#include <wx/filename.h>
#include <wx/intl.h>

#include "LPRPackage.h"
#include "PaneLayout.h"
#include "Project.h"
#include "ShowFrameDlg.h"
#include "TextFit.h"
#include "UiPrompts.h"

namespace {
const int kListId = 6002;
const size_t kMaxRows = 50;
}

LPRList::LPRList(wxWindow* parent, const wxPoint& pos, const wxSize& size, const wxString& name)
    : wxPanel(parent, wxID_ANY, pos, size, wxTAB_TRAVERSAL | wxNO_BORDER, name)
{
    list = new wxListCtrl(this, kListId, wxDefaultPosition, wxDefaultSize, wxLC_REPORT, wxDefaultValidator, "list");
    title = new wxStaticText(this, wxID_ANY, _("LPR Output"), wxDefaultPosition, wxDefaultSize,
                             wxALIGN_CENTRE_HORIZONTAL | wxST_NO_AUTORESIZE, "staticText");
    // Without auto-resizing the label keeps the width LayOut gives it, so the text stays centred
    // when SetDatabaseStatus replaces it.
    status = new wxStaticText(this, wxID_ANY, "Database Connection: checking...", wxDefaultPosition, wxDefaultSize,
                              wxALIGN_CENTRE_HORIZONTAL | wxST_NO_AUTORESIZE, "staticText2");
    int column = 0;
    for (const char* heading : {"Time", "Lane", "Plate", "Direction", "Image", "ID Country", "ISO Country"})
        list->InsertColumn(column++, wxGetTranslation(heading), wxLIST_FORMAT_LEFT);
    FitColumnHeadings(list);

    list->Bind(wxEVT_LIST_ITEM_ACTIVATED, &LPRList::OnItemActivated, this);
    Bind(wxEVT_PAINT, &LPRList::OnPaint, this);
    Bind(wxEVT_SIZE, &LPRList::OnSize, this);
    LayOut();
}

// The order must match the column headings set in the constructor. An invalid time gives an empty
// cell, direction 0 reads "Incoming" and every other value "Outgoing", and a country id of 39 is
// shown as 039.
std::vector<wxString> LPRList::RowCells(const LPRPackage& row)
{
    return {row.time.IsValid() ? row.time.Format("%d/%m/%y %H:%M:%S") : wxString(),
            row.integratorName,
            row.plate,
            row.direction == 0 ? "Incoming" : "Outgoing",
            row.imageFile,
            wxString::Format("%03d", row.countryId),
            row.isoCountry};
}

int LPRList::RefreshList()
{
    wxMutexLocker lock(ResultsMutex);
    list->DeleteAllItems();
    const size_t count = TheProject.recentResults.size();
    const size_t n = std::min(count, kMaxRows);
    // Counts back from the end of the container: with 120 results, i = 1 puts index 119 in row 0
    // and i = 50 puts index 70 in row 49. With no results the loop does not run.
    for (size_t i = 1; i <= n; ++i) {
        const LPRPackage& row = TheProject.recentResults[count - i];
        const std::vector<wxString> cells = RowCells(row);
        // Appended in turn, so the newest read is the top row.
        const long item = list->InsertItem(static_cast<long>(i - 1), cells[0]);
        // The row number runs opposite to the container's order, so the index is stored for
        // ActivateItem.
        list->SetItemData(item, static_cast<long>(count - i));
        for (size_t c = 1; c < cells.size(); ++c) list->SetItem(item, static_cast<int>(c), cells[c]);
    }
    return 0;
}

int LPRList::SetDatabaseStatus(int code)
{
    switch (code) {
    case -1: status->SetLabel("Database Connection: database not defined"); break;
    case 0: status->SetLabel("Database Connection: NOT CONNECTED"); break;
    case 1: status->SetLabel("Database Connection: CONNECTED"); break;
    default: break;
    }
    return 0;
}

void LPRList::OnItemActivated(wxListEvent& event) { ActivateItem(event.GetIndex()); }

void LPRList::ActivateItem(long item)
{
    if (item < 0 || item >= list->GetItemCount()) return;
    const long index = static_cast<long>(list->GetItemData(item));
    const long count = static_cast<long>(TheProject.recentResults.size());
    std::printf("POS:%ld NUM:%ld\n", index, count);
    std::fflush(stdout);
    // The results may have changed since the rows were built, so the stored index is checked
    // against the present count.
    if (index < 0 || index >= count) return;
    // Works on a copy, because the modal dialog below keeps handling events while the results may
    // change.
    const LPRPackage read = TheProject.recentResults[static_cast<size_t>(index)];
    if (!wxFileName::FileExists(read.imageFile)) {
        std::printf("File %s does not exist\n", static_cast<const char*>(read.imageFile.utf8_str()));
        std::fflush(stdout);
        return;
    }
    ShowFrameDlg dlg(this, read);
    Prompts().RunModal(dlg);
}

void LPRList::LayOut()
{
    int w, h;
    GetClientSize(&w, &h);
    // A pane squeezed smaller than its labels keeps its children at zero size, never negative.
    status->SetSize(5, 2, std::max(w - 10, 0), 20);
    title->SetSize(0, 22, std::max(w, 0), 20);
    // The list takes what is left below the two labels: at a height of 300 it starts at 44 and is
    // 255 high, one pixel short of the bottom edge.
    PlaceScrolled(list, LayoutRect(0, 44, w, h - 45));
}

void LPRList::OnPaint(wxPaintEvent& event)
{
    LayOut();
    event.Skip();
}

void LPRList::OnSize(wxSizeEvent& event)
{
    // Painting places the children.
    Refresh(true);
    event.Skip();
}

#include "DemoLayout.h"

#include <wx/aui/framemanager.h>

namespace {
// One pane as the pane manager writes it into a perspective.
wxString PaneText(const wxAuiPaneInfo& p)
{
    return wxString::Format(
        "name=%s;caption=%s;state=%u;dir=%d;layer=%d;row=%d;pos=%d;prop=%d;bestw=%d;besth=%d;minw=%d;minh=%d;"
        "maxw=%d;maxh=%d;floatx=%d;floaty=%d;floatw=%d;floath=%d",
        p.name, p.caption, p.state, p.dock_direction, p.dock_layer, p.dock_row, p.dock_pos, p.dock_proportion,
        p.best_size.x, p.best_size.y, p.min_size.x, p.min_size.y, p.max_size.x, p.max_size.y, p.floating_pos.x,
        p.floating_pos.y, p.floating_size.x, p.floating_size.y);
}

wxAuiPaneInfo RightPane(const char* name, int position)
{
    wxAuiPaneInfo p;
    p.Name(name).Caption(name).Right().Layer(0).Row(0).Position(position).MinSize(100, 100).BestSize(420, 330)
        .FloatingSize(250, 250).Show();
    p.dock_proportion = 100000;   // the two share the dock's height evenly
    return p;
}
}

WindowLayout DemoLayout()
{
    WindowLayout layout;
    layout.x = 0;
    layout.y = 0;
    layout.width = 1280;
    layout.height = 960;
    // A perspective lists every pane it shows; the pane manager hides the ones it leaves out,
    // the centre too.
    wxAuiPaneInfo centre;
    centre.Name("View Frame").Caption("View Frame").CenterPane();
    centre.dock_proportion = 100000;   // the list takes what the right dock leaves
    layout.perspective = "layout2|" + PaneText(RightPane("Video Source View", 0)) + "|" +
                         PaneText(RightPane("ROI LPR Result", 1)) + "|" + PaneText(centre) + "|" +
                         wxString::Format("dock_size(%d,0,0)=440|", wxAUI_DOCK_RIGHT);
    return layout;
}

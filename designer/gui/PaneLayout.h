#pragma once
// Windows here place their controls by hand from the client size; a rectangle whose width
// or height would be negative (a very small window) is given size 0 instead.
#include <wx/gdicmn.h>

inline wxRect LayoutRect(int x, int y, int width, int height)
{
    return wxRect(x, y, width < 0 ? 0 : width, height < 0 ? 0 : height);
}

// The height a pane's upper control takes of a pane h high: its share, less when the rows of
// fixed height under it would not fit otherwise (no row is drawn over another), never negative.
inline int ShareAboveFixedRows(int h, int share, int fixedRows)
{
    const int left = h - fixedRows;
    const int g = share < left ? share : left;
    return g > 0 ? g : 0;
}

// The panes of boards, triggers, integrators and post-processors: the new item's grid on
// the upper 35 %, its "Add" button under it, the list, then "Modify" and "Remove" at the
// bottom, all across the full width. Below the room its rows need the grid gives up height
// first: no row is drawn over another.
struct ItemPaneRects {
    wxRect grid, add, list, modify, remove;
};

constexpr int kItemPaneFixedRows = 78;   // "Add", "Modify" and "Remove"

inline ItemPaneRects ItemPaneLayout(int w, int h)
{
    const int g = ShareAboveFixedRows(h, h * 35 / 100, kItemPaneFixedRows);
    ItemPaneRects r;
    r.grid = LayoutRect(0, 0, w, g);
    r.add = LayoutRect(0, g + 2, w, 25);
    r.list = LayoutRect(0, g + 30, w, h - g - kItemPaneFixedRows);
    r.modify = LayoutRect(0, h - 46, w, 22);
    r.remove = LayoutRect(0, h - 23, w, 22);
    return r;
}

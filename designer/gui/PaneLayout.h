#pragma once
// Windows here place their controls by hand from the client size; a rectangle whose width
// or height would be negative (a very small window) is given size 0 instead.
#include <wx/gdicmn.h>

inline wxRect LayoutRect(int x, int y, int width, int height)
{
    return wxRect(x, y, width < 0 ? 0 : width, height < 0 ? 0 : height);
}

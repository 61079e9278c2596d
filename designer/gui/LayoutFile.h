#pragma once
// "layout.ini": the main window's rectangle and the pane manager's perspective text.
// Little-endian int32 x, y, width, height, n, then n bytes of Windows-1252 text.
#include <cstdint>
#include <string>
#include <wx/string.h>

struct WindowLayout {
    std::int32_t x = 0, y = 0, width = 0, height = 0;
    wxString perspective;
};

std::string EncodeLayout(const WindowLayout& layout);
// False when the bytes end before the record does (n is never trusted beyond the bytes
// present); layout is then unchanged.
bool DecodeLayout(const std::string& bytes, WindowLayout& layout);
// A width below 100 becomes 400 at x 0; a height below 100 becomes 300 at y 0.
void ApplyLayoutMinimums(WindowLayout& layout);
// The window no larger than the area (a display's work area) and moved wholly inside it, so
// that its title and menu bar are on screen. An empty area changes nothing.
void ClampLayoutToArea(WindowLayout& layout, int areaX, int areaY, int areaWidth, int areaHeight);
// Whether the perspective places any pane at all: one that names none would hide every pane.
bool PerspectiveNamesPanes(const wxString& perspective);

// Reads and writes "<folder>/layout.ini". Save writes 0644 through a temporary file.
bool LoadLayoutFile(const wxString& folder, WindowLayout& layout);
bool SaveLayoutFile(const wxString& folder, const WindowLayout& layout);

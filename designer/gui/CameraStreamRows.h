#pragma once
// The streaming rows the camera pane's new-camera grid and the streaming settings dialog
// share: port, auto-discovery, frame rate, bit rate in Kb/s and frame dimension.
#include <cstdint>
#include <wx/string.h>

class wxPropertyGrid;
struct Camera;

struct StreamRowValues {
    std::int64_t port = -1;
    int autoDiscovery = 0;
    std::int64_t fps = 10;
    std::int64_t bitrateKbps = 1024;
    int frameDim = 1;
};

// Appends the category "Streaming" and its five rows.
void AppendStreamRows(wxPropertyGrid* grid, const StreamRowValues& values, const wxString& discoveryLabel);
StreamRowValues ReadStreamRows(wxPropertyGrid* grid);
// Why the values cannot be stored (a port outside -1..65535, a rate or bit rate the stream
// cannot have), naming the row; empty when they can.
wxString StreamRowsProblem(const StreamRowValues& values);
// Writes the values into the record, bit rate in bits per second; refused values are never
// stored (StreamRowsProblem), so only a loaded file's are brought into range here.
void StoreStreamValues(Camera& camera, const StreamRowValues& values);

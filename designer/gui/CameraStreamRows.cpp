/*
 * Carries a camera's stream values between grid rows and the Camera record. AppendStreamRows
 * creates the rows, ReadStreamRows collects them by the same property names, StreamRowsProblem
 * judges them and StoreStreamValues writes them. Port, rate and bit rate stay 64 bits wide until
 * stored, so an oversized entry is still seen as such by the checks.
 */
#include "CameraStreamRows.h"

#include <algorithm>
#include <wx/intl.h>
#include <wx/propgrid/propgrid.h>
#include <wx/propgrid/props.h>

#include "GridValues.h"
#include "ItemLimits.h"
#include "ItemRecords.h"

namespace {
// Pins to the int32 limits where a plain cast would wrap: 5000000000 becomes 2147483647.
std::int32_t ToInt32(std::int64_t v)
{
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
}
}

void AppendStreamRows(wxPropertyGrid* grid, const StreamRowValues& v, const wxString& discoveryLabel)
{
    grid->Append(new wxPropertyCategory(_("Streaming"), "Streaming"));
    grid->Append(new wxIntProperty(_("Port (-1 do not stream)"), "Port", v.port));
    wxArrayString yesNo;
    yesNo.Add(_("Yes"));
    yesNo.Add(_("No"));
    wxArrayInt yesNoValues;
    yesNoValues.Add(1);
    yesNoValues.Add(0);
    grid->Append(new wxEnumProperty(discoveryLabel, "AUTODISC", yesNo, yesNoValues, v.autoDiscovery ? 1 : 0));
    grid->Append(new wxIntProperty(_("FPS"), "STREAMFPS", v.fps));
    grid->Append(new wxIntProperty(_("Bitrate (Kb/s)"), "BITRATE", v.bitrateKbps));
    wxArrayString dims;
    dims.Add(_("Full frame"));
    dims.Add(_("Half"));
    dims.Add(_("Quarter"));
    wxArrayInt dimValues;
    dimValues.Add(0);
    dimValues.Add(1);
    dimValues.Add(2);
    // The choice has entries for 0 to 2 only; another value, say 5, is shown as "Full frame".
    const int dim = v.frameDim >= 0 && v.frameDim <= 2 ? v.frameDim : 0;
    grid->Append(new wxEnumProperty(_("Frame Dimension"), "STREAMFRAMEDIM", dims, dimValues, dim));
}

StreamRowValues ReadStreamRows(wxPropertyGrid* grid)
{
    StreamRowValues v;
    v.port = GridIntValue(grid, "Port", -1);
    v.autoDiscovery = GridIntValue(grid, "AUTODISC", 0) ? 1 : 0;
    v.fps = GridIntValue(grid, "STREAMFPS", 10);
    v.bitrateKbps = GridIntValue(grid, "BITRATE", 1024);
    v.frameDim = static_cast<int>(GridIntValue(grid, "STREAMFRAMEDIM", 0));
    return v;
}

wxString StreamRowsProblem(const StreamRowValues& v)
{
    using namespace ItemLimits;
    // The first failing row is the one reported. Both -1 and 0 pass.
    if (v.port < -1 || v.port > kPortMax) return _("Streaming port not valid");
    if (v.fps < kFpsMin || v.fps > kFpsMax) return GridRangeMessage(_("FPS"), kFpsMin, kFpsMax);
    // The limits are in bits per second and are brought to the row's Kb/s, for the test and for
    // the message.
    if (v.bitrateKbps < kBitrateMin / 1000 || v.bitrateKbps > kBitrateMax / 1000)
        return GridRangeMessage(_("Bitrate (Kb/s)"), kBitrateMin / 1000, kBitrateMax / 1000);
    return wxString();
}

void StoreStreamValues(Camera& camera, const StreamRowValues& v)
{
    camera.AutoDiscovery = v.autoDiscovery;
    camera.port = ToInt32(v.port);
    camera.FrameDim = v.frameDim;
    camera.FPS = ToInt32(v.fps);
    // Multiplied in 64 bits and narrowed afterwards: 1024 gives 1024000, while 3000000 gives
    // 3000000000, which ToInt32 pins to 2147483647.
    camera.bitrate = ToInt32(v.bitrateKbps * 1000);
    ClampCamera(camera);
}

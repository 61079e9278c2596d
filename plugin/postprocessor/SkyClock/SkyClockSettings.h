#pragma once
// The processor's settings block and its keyed settings text (root PROCESSORPLUGIN).
#include <string>
#include <wx/string.h>

namespace skyclock {

struct SkyClockSettings {
    int port = 0;          // COMPORT: "COM<n>", here "/dev/ttyS<n-1>"
    int baudRate = 0;      // BAUDRATE
    int period = 0;        // SYNCROTIME, minutes between two settings of the clock
    int enable = 0;        // ENABLE: 1 set the clock, 0 only read and report
    std::string device;    // DEVICE: a device path that overrides the port number
};

// The reset values: port 1, 9600 baud, 60 minutes, enabled, no device.
SkyClockSettings DefaultSettings();
// The device the reader opens: DEVICE when set, else "/dev/ttyS<port-1>" (empty for port < 1).
std::string DevicePath(const SkyClockSettings& s);

wxString WriteSettings(const SkyClockSettings& s);
// True for the reset command (the block is then the defaults); otherwise the keys are read,
// a missing numeric key as 0.
bool ReadSettings(const wxString& text, SkyClockSettings& s);

} // namespace skyclock

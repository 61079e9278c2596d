#pragma once
// The runtime's system service, through systemd's systemctl (run from an argument vector).
// No systemctl, no systemd or no such unit means the service is not installed.
#include <string>

class ServiceControl {
public:
    // systemctl: the path of the program to run.
    explicit ServiceControl(std::string systemctl = "/usr/bin/systemctl");

    // True when the unit is installed.
    bool Exists(const std::string& unit) const;
    // True when the unit is running ("active", "reloading" or "deactivating").
    bool Running(const std::string& unit) const;
    // Asks for a stop or a start without waiting for it; true when systemctl took the request.
    bool RequestStop(const std::string& unit) const;
    bool RequestStart(const std::string& unit) const;

private:
    std::string systemctl_;
};

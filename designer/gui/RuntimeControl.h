#pragma once
// The runtime on this machine: its programs are ended and its system service stopped when
// the designer starts, and the service is offered a restart when it closes. Every step
// reports one line on the standard output and none stops the designer.
#include <unistd.h>

#include <string>

struct RuntimeControlSettings {
    std::string serviceUnit = "dorvane-runtime.service";
    std::string runtimeProgram = "dorvane-runtime";
    std::string watchdogProgram = "dorvwatchdog";
    std::string wizardProgram = "dorvwizard";
    std::string systemctl = "/usr/bin/systemctl";
    // Present only on a machine booted with systemd; without it systemctl cannot answer.
    std::string systemdFolder = "/run/systemd/system";
    // Stopping and starting a system service needs root rights.
    bool administrator = geteuid() == 0;
};

// End every process of this user running the runtime or the watchdog program (or the wizard).
int EndRuntimeProcesses(const RuntimeControlSettings& settings);
int EndWizardProcess(const RuntimeControlSettings& settings);
// 1 when the service is installed and this process may stop and start it; a machine
// without systemd or a user without root rights finds no service.
int FindRuntimeService(const RuntimeControlSettings& settings);
void StopRuntimeService(const RuntimeControlSettings& settings);
void StartRuntimeService(const RuntimeControlSettings& settings);

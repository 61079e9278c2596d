/*
 * Ends the runtime's programs by name and drives its systemd unit through ServiceControl,
 * reporting the service steps on standard output. FindRuntimeService tests for systemd and for
 * root rights; stopping and starting do not repeat these tests.
 */
#include "RuntimeControl.h"

#include <sys/stat.h>

#include <cstdio>

#include "platform/ProcessEnder.h"
#include "platform/ServiceControl.h"

namespace {

void Say(const std::string& line)
{
    std::printf("%s\n", line.c_str());
    // Output to a pipe or file is buffered in blocks, so without the flush a line could appear
    // much later.
    std::fflush(stdout);
}

}  // namespace

int EndRuntimeProcesses(const RuntimeControlSettings& settings)
{
    EndProcessesNamed({settings.runtimeProgram, settings.watchdogProgram});
    return 0;
}

int EndWizardProcess(const RuntimeControlSettings& settings)
{
    EndProcessesNamed({settings.wizardProgram});
    return 0;
}

int FindRuntimeService(const RuntimeControlSettings& settings)
{
    struct stat st {};
    // The cheap tests come first, so systemctl is asked about the unit only when systemd runs here
    // and the user has the rights.
    if (stat(settings.systemdFolder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        Say("This machine was not started with systemd: the service " + settings.serviceUnit +
            " is neither looked for nor stopped.");
        return 0;
    }
    if (!settings.administrator) {
        Say("The service " + settings.serviceUnit +
            " cannot be stopped or started without root rights: it is left as it is.");
        return 0;
    }
    if (ServiceControl(settings.systemctl).Exists(settings.serviceUnit)) {
        Say("Trovato il servizio " + settings.serviceUnit);
        return 1;
    }
    Say("il servizio " + settings.serviceUnit + " non esiste");
    return 0;
}

void StopRuntimeService(const RuntimeControlSettings& settings)
{
    const ServiceControl service(settings.systemctl);
    // A unit that is not running gets no stop request, and its message differs from that of a
    // failed stop.
    if (!service.Running(settings.serviceUnit)) {
        Say("Service not running.");
        return;
    }
    Say(service.RequestStop(settings.serviceUnit) ? "Service stopped." : "Service failed to stop.");
}

void StartRuntimeService(const RuntimeControlSettings& settings)
{
    const ServiceControl service(settings.systemctl);
    if (service.Running(settings.serviceUnit)) {
        Say("Service already running.");
        return;
    }
    Say(service.RequestStart(settings.serviceUnit) ? "Service started." : "Service failed to start.");
}

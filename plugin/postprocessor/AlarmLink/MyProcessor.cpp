/*
 * Ties the plug-in's life to a request server and the threads that carry out its requests. Start
 * loads the event list and copies the settings, then each received request goes through
 * PlanRequest to IndigoThreads. Settings changed while it runs take effect at the next Start.
 */
#include "MyProcessor.h"

#include <cstdio>

#include "EventList.h"
#include "IndigoThread.h"

namespace alarmlink {

MyProcessor::MyProcessor(std::string programFolder, Clock& clock)
    : programFolder_(std::move(programFolder)), clock_(clock) {}

MyProcessor::~MyProcessor() { Stop(wxString(), 0); }

int MyProcessor::Start(PluginStartArgs)
{
    fprintf(stderr, "START AlarmLinkPP\n");
    fprintf(stderr, "Runtime IP: %s\n", settings_.runtimeAddress.c_str());
    // A second Start first ends the running server, which frees the port for the new one.
    if (server_) Stop(wxString(), 0);
    // The list and the settings are fixed for this server's life.
    const std::vector<AlarmLinkEvent> events = LoadEventList(programFolder_, settings_.eventListFile);
    const AlarmLinkSettings settings = settings_;
    RequestContext context;
    context.nvrAddress = settings.nvrAddress;
    context.runtimeAddress = settings.runtimeAddress;
    context.commandFolder = AlarmLinkFolder(programFolder_);
    context.command = settings.command;
    // Seconds become milliseconds: the default 5 gives 5000.
    context.commandLimitMs = settings.commandSeconds * 1000;
    requests_ = std::make_unique<IndigoThreads>();
    // The handler keeps this raw pointer, so requests_ must exist before the server and be
    // released after it.
    IndigoThreads* requests = requests_.get();
    server_ = std::make_unique<RequestServer>(
        settings.serverPort,
        [events, settings, context, requests](const std::string& request) {
            requests->Start(PlanRequest(request, settings, events), context);
        },
        clock_);
    server_->Start();
    // Also returned when the port cannot be opened yet; the server's thread goes on trying.
    return 0;
}

int MyProcessor::Stop(wxString, int)
{
    fprintf(stderr, "Close AlarmLink PP\n");
    if (!server_) return 0;
    fprintf(stderr, "End AlarmLink PP Thread\n");
    // The server goes first: once it has stopped, no handler can hand a new request to requests_.
    server_->Stop();
    server_.reset();
    requests_.reset();   // commands still running are killed
    return 0;
}

} // namespace alarmlink

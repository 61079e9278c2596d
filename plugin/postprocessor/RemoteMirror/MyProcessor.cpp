/*
 * Adapts the worker to the host's plug-in interface. SetSettings stores the remote half of the
 * configuration and GetSettings describes it for the dialog; Start completes a copy with the
 * host's database arguments and gives it to a new DBThread. Settings changed while a worker runs
 * therefore take effect at the next Start. Answers are read by position, so the parameters of
 * GetSettings that are not headers must keep the order in which SetSettings reads them.
 */
#include "MyProcessor.h"

#include "StoreFolders.h"
#include "SyncSupport.h"
#include "TaggedText.h"

namespace remotemirror {

namespace {

// Appends one block to the description. DEFAULT carries the current value; SEL lists the options
// of a CHOICE, as in "YES;NO".
void Parameter(wxString& text, const char* name, const char* type, const char* sel, const wxString& value)
{
    OpenTag(text, "PARAMETER");
    AddTag(text, "NAME", name);
    AddTag(text, "TYPE", type);
    AddTag(text, "SEL", sel);
    AddTag(text, "DEFAULT", value);
    CloseTag(text, "PARAMETER");
}

// Serves both periods: a value that parses to 0 or less becomes 5, so "0" and "-1" give 5 while
// "10" stays 10.
int Period(const wxString& value)
{
    const int v = ParseLeadingInt(value);
    return v <= 0 ? 5 : v;
}

} // namespace

MyProcessor::MyProcessor(std::string folder, Clock& c) : programFolder(std::move(folder)), clock(c)
{
    // A new instance holds nothing until the host resets or sets it.
    settings.transitPeriodSeconds = 0;
    // The zeros replace the defaults of 30 and 5 in MirrorConfig, and GetSettings shows them as
    // they are.
    settings.plateListPeriodMinutes = 0;
}

MyProcessor::~MyProcessor() { Stop("REMOTEMIRROR", 0); }

int MyProcessor::Start(PluginStartArgs args)
{
    // Ends and joins a worker from an earlier Start, and drops its hold, before new ones are made.
    Stop("REMOTEMIRROR", 0);
    // The local half goes into this copy only, so the stored settings never receive the site's
    // login.
    MirrorConfig config = settings;
    config.localServer = args.dbServer;
    config.localDatabase = args.dbName;
    config.localUser = args.dbUser;
    config.localPassword = args.dbPassword;
    config.programFolder = programFolder.empty() ? PluginProgramFolder() : programFolder;
    // Taken before the worker starts, so the hold already stands when the first pass runs.
    hold = std::make_unique<DeliveryHold>(args.placeId, 1);
    worker = std::make_unique<DBThread>(config, clock);
    worker->Run();
    return 0;
}

// Ignores both arguments and may be called without a Start or twice in a row. The hold is released
// only after the worker has been joined, so it covers the last pass too.
int MyProcessor::Stop(wxString, int)
{
    if (worker) {
        worker->Stop();
        worker.reset();
    }
    hold.reset();
    return 0;
}

wxString MyProcessor::GetSettings(int)
{
    wxString text;
    OpenTag(text, "PROCESSORPLUGIN");
    AddTag(text, "TITLE", "RemoteMirror Processor Settings");
    Parameter(text, "Syncronization Parameters", "HEADER", "0", " ");
    Parameter(text, "Syncronization Transit Period (Sec)", "INT", "0",
              wxString::Format("%d", settings.transitPeriodSeconds));
    Parameter(text, "Syncronization White/Blacklist Period (Min)", "INT", "0",
              wxString::Format("%d", settings.plateListPeriodMinutes));
    Parameter(text, "Remote LPR Images Folder:", "FOLDER", " ", settings.remoteFolder);
    Parameter(text, "Remote Database Parameters", "HEADER", "0", " ");
    Parameter(text, "Remote DB IP", "STRING", " ", settings.remoteServer);
    Parameter(text, "Remote DB Name", "STRING", " ", settings.remoteDatabase);
    Parameter(text, "Remote DB Access: Username", "STRING", " ", settings.remoteUser);
    Parameter(text, "Remote DB Access: Password", "PASSWORD", " ", settings.remotePassword);
    Parameter(text, "Images management", "HEADER", "0", " ");
    Parameter(text, "Remove local images", "CHOICE", "YES;NO", settings.removeLocalImages ? "YES" : "NO");
    CloseTag(text, "PROCESSORPLUGIN");
    return text;
}

int MyProcessor::SetSettings(wxString text)
{
    // The marker may stand anywhere in the text; whatever else the text holds is ignored. The
    // result 1 tells a reset from an accepted answer, which gives 0.
    if (text.find("<RESET><\\RESET>") != wxString::npos) {
        settings.transitPeriodSeconds = 30;
        settings.plateListPeriodMinutes = 5;
        settings.remoteDatabase = "SQL_NAME";
        settings.remoteServer = "127.0.0.1";
        settings.remotePassword = "zqj";
        settings.remoteUser = "username";
        settings.remoteFolder = "C:\\remimg\\";
        settings.removeLocalImages = false;
        return 1;
    }
    wxString rest = text, value;
    // Targets of the third to seventh value, in answer order: i = 2 fills remoteFolder and i = 6
    // remotePassword.
    wxString* texts[] = {&settings.remoteFolder, &settings.remoteServer, &settings.remoteDatabase,
                         &settings.remoteUser, &settings.remotePassword};
    for (int i = 0; i < 7; ++i) {
        // Values read before the missing one are already stored: an answer of five changes both
        // periods, folder, server and database, and keeps user, password and flag.
        if (!NextSettingValue(rest, value)) return -1;
        if (i == 0)
            settings.transitPeriodSeconds = Period(value);
        else if (i == 1)
            settings.plateListPeriodMinutes = Period(value);
        else
            *texts[i - 2] = value;
    }
    // The eighth value is optional. A missing one, or any text other than "YES" in capitals, turns
    // the removal off.
    settings.removeLocalImages = NextSettingValue(rest, value) && value == "YES";
    return 0;
}

wxString MyProcessor::GetType() { return "RemoteMirror"; }
wxString MyProcessor::GetName() { return "RemoteMirror"; }
wxString MyProcessor::GetDescription() { return "Syncronize transits data between the local and remote DorvSQL database"; }
int MyProcessor::SetPinStates(wxString) { return 0; }
wxString MyProcessor::GetPinCommands() { return wxString(); }
int MyProcessor::UsesBoardPins() { return 0; }
int MyProcessor::ProcessTransit(TransitArgs) { return 0; }
int MyProcessor::HasOwnSettingsDialog() { return 0; }
int MyProcessor::ShowSettings(wxWindow*, wxString) { return 0; }

} // namespace remotemirror

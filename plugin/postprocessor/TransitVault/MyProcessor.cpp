/*
 * Adapts the transit listener to the plugin interface. Settings arrive as tagged text through
 * SetSettings and take effect at the next Start, which builds the connection string and key list
 * and launches a ListenThread. Stop ends that listener but not the connections, because the pool
 * belongs to this object and is stopped in the destructor.
 */
#include "MyProcessor.h"

#include "DbSettings.h"
#include "TaggedText.h"
#include "platform/Signals.h"

namespace {
std::string U(const wxString& text)
{
    const wxScopedCharBuffer b = text.utf8_str();
    return std::string(b.data(), b.length());
}

// The next VALUE element of an answer: its text, and the answer cut behind it.
bool NextValue(wxString& rest, wxString& value)
{
    const size_t p = rest.find("<VALUE>");
    const size_t q = rest.find("<\\VALUE>");
    // The tags are 7 and 8 characters long. With the opening tag at 0 and the value 16000, the
    // closing tag stands at 12 and the value is substr(7, 5). The last test keeps the length from
    // wrapping.
    if (p == wxString::npos || q == wxString::npos || q < p + 7) return false;
    value = rest.substr(p + 7, q - p - 7);
    rest = rest.substr(q + 8);
    return true;
}
}

MyProcessor::MyProcessor() { IgnoreSigpipe(); }

MyProcessor::~MyProcessor()
{
    // The listener goes first, so no new client can join the pool while StopAll ends the running
    // ones.
    listener.reset();
    connections_.StopAll();
}

int MyProcessor::Start(PluginStartArgs args)
{
    // A second Start replaces the listener rather than leaving the old one bound.
    listener.reset();
    const DbSettings db = MakeDbSettings(U(args.dbServer), U(args.dbName), U(args.dbUser), U(args.dbPassword));
    // The key file is read once per Start. Connections share this constant list, so an edited file
    // counts only for those accepted after another Start.
    auto keys = std::make_shared<const ClientKeys>(ClientKeys::ReadFile(U(clientKeysFile)));
    listener = std::make_unique<ListenThread>(port, db.connectionString, db.name, keys, options_, connections_);
    listener->Run();
    hold = std::make_unique<DeliveryHold>(args.placeId, 2);
    return 0;
}

int MyProcessor::Stop(wxString, int)
{
    if (listener) {
        listener->Stop();
        listener.reset();
    }
    hold.reset();
    return 0;
}

wxString MyProcessor::GetSettings(int)
{
    wxString text;
    OpenTag(text, "PROCESSORPLUGIN");
    AddTag(text, "TITLE", "VaultHub Settings");
    OpenTag(text, "PARAMETER");
    AddTag(text, "NAME", "Communication Port");
    AddTag(text, "TYPE", "INT");
    AddTag(text, "SEL", "0");
    // DEFAULT carries the current port, not a factory value.
    AddIntTag(text, "DEFAULT", port);
    CloseTag(text, "PARAMETER");
    OpenTag(text, "PARAMETER");
    AddTag(text, "NAME", "Client Keys File");
    AddTag(text, "TYPE", "FILE");
    AddTag(text, "SEL", "0");
    AddTag(text, "DEFAULT", clientKeysFile);
    CloseTag(text, "PARAMETER");
    CloseTag(text, "PROCESSORPLUGIN");
    return text;
}

// Values are taken by position, first the port and then the key file, the order in which
// GetSettings lists them. A missing value keeps the old setting. Returns 1 for a reset, otherwise
// 0.
int MyProcessor::SetSettings(wxString settings)
{
    if (settings.find("<RESET><\\RESET>") != wxString::npos) {
        // A reset gives a usable port, while a new object starts with 0, which the listener
        // refuses.
        port = 16000;
        clientKeysFile.clear();
        return 1;
    }
    wxString rest = settings, value;
    if (NextValue(rest, value)) port = ParseLeadingInt(value);
    if (NextValue(rest, value)) clientKeysFile = value;
    return 0;
}

wxString MyProcessor::GetType() { return "TransitVault"; }
wxString MyProcessor::GetName() { return "TransitVault"; }
wxString MyProcessor::GetDescription()
{
    return "Manage communication with socket client, to transfer transit and images";
}
int MyProcessor::SetPinStates(wxString) { return 0; }
wxString MyProcessor::GetPinCommands() { return wxString(); }
int MyProcessor::UsesBoardPins() { return 0; }
int MyProcessor::ProcessTransit(TransitArgs) { return 0; }
int MyProcessor::HasOwnSettingsDialog() { return 0; }
int MyProcessor::ShowSettings(wxWindow*, wxString) { return 0; }

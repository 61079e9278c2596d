/*
 * Answers WS-Discovery probes for one ONVIF device. Run joins the hub of the UDP port and Stop
 * leaves it. ParseProbe filters a datagram and gives back its message identifier, which
 * ProbeMatchesText then writes into the answer template. The host addresses are read anew for each
 * answer when a source is set, while name, port and endpoint stay as constructed. Both methods
 * write files in a folder that devices share, so DiscoveryMutex has to be held around them.
 */
#include "WSDiscoveryResponder.h"

#include <fstream>

#include "platform/Paths.h"
#include "DiscoveryHub.h"
#include "XmlDocHelper.h"

namespace {

constexpr size_t kMaxMessageId = 256;
const char kScopePrefix[] = "onvif://www.onvif.org/";

bool EndsWith(const std::string& s, const std::string& tail)
{
    // The size is compared first, since the subtraction would wrap round for a text shorter than
    // the tail.
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

std::string FolderOr(const std::string& folder) { return folder.empty() ? ProgramFolder() : folder; }

}  // namespace

std::mutex& DiscoveryMutex()
{
    static std::mutex m;
    return m;
}

std::string DiscoveryScopes(const OnvifDeviceConfig& c)
{
    const std::string name = EncodedDeviceName(c);
    const std::string p = kScopePrefix;
    return p + "type/video_encoder  " + p + "hardware/" + name + " " + p + "name/" + name + " " + p + "location/";
}

std::string DiscoveryXAddrs(const OnvifDeviceConfig& c)
{
    std::vector<std::string> hosts = c.addresses;
    // Without a known address the description's first host address stands in, so the list has at
    // least one entry.
    if (hosts.empty()) hosts.push_back(FirstHostAddress(c));
    std::string out;
    for (const auto& h : hosts) {
        if (!out.empty()) out += ' ';   // one space between, none after: clients split on it
        out += "http://" + h + ":" + std::to_string(c.port) + "/onvif/device_service";
    }
    return out;
}

WSDiscoveryResponder::WSDiscoveryResponder(const std::string& name, int servicePort, int udpPort,
                                           const DiscoveryOptions& options)
    : folder_(FolderOr(options.folder)), udpPort_(udpPort), options_(options),
      config_(MakeOnvifDeviceConfig(name, servicePort, 15, 0, nullptr)),
      endpoint_("urn:" + MakeUuidText(servicePort,
                                      options.machineId.empty() ? MachineIdentifier() : options.machineId))
{
}

WSDiscoveryResponder::~WSDiscoveryResponder() { Stop(); }

void WSDiscoveryResponder::Run()
{
    std::lock_guard<std::mutex> l(mutex_);
    if (!hub_) hub_ = DiscoveryHub::Join(udpPort_, this);
}

void WSDiscoveryResponder::Stop()
{
    std::shared_ptr<DiscoveryHub> hub;
    {
        std::lock_guard<std::mutex> l(mutex_);
        // Swapped out under the lock and left outside it: a second Stop finds null, and Leave is
        // not called with mutex_ held.
        hub.swap(hub_);
    }
    if (hub) hub->Leave(this);
}

bool WSDiscoveryResponder::WaitBound(int timeoutMs)
{
    std::shared_ptr<DiscoveryHub> hub;
    {
        std::lock_guard<std::mutex> l(mutex_);
        // The copy keeps the hub alive during the wait, even when Stop runs meanwhile.
        hub = hub_;
    }
    return hub && hub->WaitBound(timeoutMs);
}

int WSDiscoveryResponder::ParseProbe(const std::string& text, std::string& messageId)
{
    {
        // Written before any test, so refused texts land in the file too.
        std::ofstream req(folder_ + "/req.xml", std::ios::binary | std::ios::trunc);
        req << text;
    }
    XmlDocHelper doc;
    if (!doc.LoadText(text)) return 0;
    // Only probes: a ProbeMatches must not be answered, or two responders could answer each
    // other for ever.
    const auto& actions = doc.FindElements("Action");
    // Only the end is compared, which leaves the namespace before it open;
    // ".../discovery/ProbeMatches" does not end this way.
    if (actions.empty() || !EndsWith(actions.front().content, "/discovery/Probe")) return 0;
    // FindElements returns the same vector each time, so actions now refers to the Types elements;
    // each result has to be used up before the next call.
    const auto& types = doc.FindElements("Types");
    if (types.empty() || types.front().content.find("NetworkVideoTransmitter") == std::string::npos) return 0;
    const auto& ids = doc.FindElements("MessageID");
    if (ids.empty() || ids.front().content.empty() || ids.front().content.size() > kMaxMessageId) return 0;
    messageId = ids.front().content;
    return 1;
}

std::string WSDiscoveryResponder::ProbeMatchesText(const std::string& messageId, const std::string& local)
{
    OnvifDeviceConfig c = config_;
    // Put in the copy, because config_ is constant and shared by all answers.
    if (options_.addresses) c.addresses = ReachedFirst(options_.addresses(), local);
    XmlDocHelper doc;
    if (!doc.LoadFile(folder_ + "/templ/probematches_templ.xml")) return "";
    // Each answer a message of its own: receivers drop a repeated identifier as a duplicate.
    doc.SetContents("//*[local-name()='MessageID']", RandomUuidText());
    doc.SetContents("//*[local-name()='RelatesTo']", messageId);
    doc.SetContents("//*[local-name()='Address']", endpoint_);
    doc.SetContents("//*[local-name()='Scopes']", DiscoveryScopes(c));
    doc.SetContents("//*[local-name()='XAddrs']", DiscoveryXAddrs(c));
    doc.Save(folder_ + "/templ/res.xml");
    return doc.Text();
}

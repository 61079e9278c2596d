// The WS-Discovery responder over real UDP in a private network namespace: which datagrams
// are answered, what the answer holds, and responders sharing the discovery port.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <mutex>
#include <set>
#include <memory>
#include <sstream>

#include "OnvifClient.h"
#include "PrivateNetwork.h"
#include "RtspPeers.h"
#include "WSDiscoveryResponder.h"
#include "DorvTestPaths.h"

using namespace onviftest;

namespace {

// Fixture tests start one or more responders on a scratch folder, send hand-built SOAP probes from
// a loopback socket and pick elements out of the answers by XPath. Start waits for the responder
// to be bound, so a probe sent afterwards finds a listener. Silence is shown without waiting for a
// timeout: a second probe that must be answered follows, and its answer has to arrive first. The
// folder is shared state: the answer template is read from "templ", while the last request and the
// last answer are left there as files that the tests compare. The identity test only constructs
// responders and needs no network.
constexpr int kDiscoveryPort = 3702;
// Passed as the machine identifier by default, so that expected endpoint addresses can be computed
// with MakeUuidText whatever host runs the tests.
const char kMachine[] = "machine-of-the-test";
const char kProbeAction[] = "http://schemas.xmlsoap.org/ws/2005/04/discovery/Probe";

// Both XML arguments are pasted in unescaped. A caller can therefore drop an element by passing
// "", and must write special characters as entities itself.
std::string Probe(const std::string& messageIdXml, const std::string& typesXml = "<d:Types>dn:NetworkVideoTransmitter</d:Types>",
                  const std::string& action = kProbeAction)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
           "<s:Envelope xmlns:s=\"http://www.w3.org/2003/05/soap-envelope\""
           " xmlns:a=\"http://schemas.xmlsoap.org/ws/2004/08/addressing\""
           " xmlns:d=\"http://schemas.xmlsoap.org/ws/2005/04/discovery\""
           " xmlns:dn=\"http://www.onvif.org/ver10/network/wsdl\""
           " xmlns:tds=\"http://www.onvif.org/ver10/device/wsdl\">"
           "<s:Header><a:Action>" + action + "</a:Action>" + messageIdXml +
           "<a:To>urn:schemas-xmlsoap-org:ws:2005:04:discovery</a:To></s:Header>"
           "<s:Body><d:Probe>" + typesXml + "</d:Probe></s:Body></s:Envelope>";
}

std::string Id(const std::string& id) { return "<a:MessageID>" + id + "</a:MessageID>"; }

// A probe padded with trailing blanks to exactly that many bytes.
std::string ProbeOfSize(const std::string& id, size_t size)
{
    // The size must be at least the length of the plain probe, because the unsigned subtraction
    // below would wrap otherwise. Blanks after the root element keep the document well-formed, so
    // only its length can decide whether it is answered.
    std::string p = Probe(Id(id));
    p.append(size - p.size(), ' ');
    return p;
}

class UdpClient {
public:
    UdpClient()
    {
        fd_ = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // The port is left at zero, so the system picks a free one. Answers come back to that
        // port, which keeps the client apart from the responders on the discovery port.
        bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    }
    ~UdpClient() { close(fd_); }
    void Send(const std::string& datagram, const char* to = "127.0.0.1")
    {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(kDiscoveryPort);
        a.sin_addr.s_addr = inet_addr(to);
        // A failed assertion leaves only this method; the test itself runs on to its next Receive.
        ASSERT_EQ(sendto(fd_, datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr*>(&a), sizeof a),
                  static_cast<ssize_t>(datagram.size()));
    }
    // The next answer ("" when none comes within the limit, which only a failure reaches).
    std::string Receive()
    {
        pollfd p{fd_, POLLIN, 0};
        if (poll(&p, 1, 30000) <= 0) return "";
        // Larger than any UDP payload over IPv4 (65507 bytes), so an answer is never cut short.
        std::string buf(65536, '\0');
        const ssize_t n = recv(fd_, buf.data(), buf.size(), 0);
        return n > 0 ? buf.substr(0, static_cast<size_t>(n)) : "";
    }

private:
    int fd_ = -1;
};

std::string Local(const Reply& r, const char* name)
{
    // Matching on local-name() ignores namespaces, so the tests don't depend on the prefixes the
    // answer uses.
    return r.Str(std::string("//*[local-name()='") + name + "']");
}

// The folder is a fixture member and responders are locals of the test bodies, so the folder
// outlives them.
class Discovery : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string why = EnterPrivateNetwork();
        if (!why.empty()) GTEST_SKIP() << why;
        // The directory has to exist before InstallTemplate, since opening an output stream
        // doesn't create it.
        ASSERT_EQ(mkdir((dir.path + "/templ").c_str(), 0755), 0);
        InstallTemplate();
    }
    void InstallTemplate()
    {
        std::ifstream in(std::string(DORV_BIN_DIR) + "/templ/probematches_templ.xml", std::ios::binary);
        ASSERT_TRUE(in.good());
        std::ofstream out(dir.path + "/templ/probematches_templ.xml", std::ios::binary);
        out << in.rdbuf();
    }
    std::unique_ptr<WSDiscoveryResponder> Start(const std::string& name, int port,
                                                std::vector<std::string> addresses = {"192.0.2.7"},
                                                const std::string& machine = kMachine)
    {
        DiscoveryOptions o;
        // The callback holds its own copy of the list, because it can be called after Start has
        // returned and its parameter is gone.
        o.addresses = [addresses] { return addresses; };
        o.folder = dir.path;
        o.machineId = machine;
        auto r = std::make_unique<WSDiscoveryResponder>(name, port, kDiscoveryPort, o);
        r->Run();
        // EXPECT rather than ASSERT, which can't be used in a function that returns a value.
        EXPECT_TRUE(r->WaitBound(30000));
        return r;
    }
    rtsptest::TempDir dir;
};

}  // namespace

TEST_F(Discovery, OnlyProbesForAVideoTransmitterWithAnIdentifierAreAnswered)
{
    auto responder = Start("Gate 1", 8080);
    // The cases come in pairs around each rule. The transmitter type counts under either prefix
    // and as second of two, but tds:Device alone doesn't. 8192 bytes are accepted and 8193
    // dropped. The malformed probe is cut inside the root's start tag. The doctype case strips the
    // probe's own XML declaration, which may stand only at the very start, and hides its id in an
    // entity. The long id is 5 + 295 = 300 bytes.
    const struct {
        const char* what;
        std::string datagram;
        const char* id;   // the RelatesTo of its answer, or null when none may come
    } cases[] = {
        {"dn: type", Probe(Id("uuid:p1")), "uuid:p1"},
        {"tds: type", Probe(Id("uuid:p2"), "<d:Types>tds:NetworkVideoTransmitter</d:Types>"), "uuid:p2"},
        {"two types", Probe(Id("uuid:p3"), "<d:Types>tds:Device dn:NetworkVideoTransmitter</d:Types>"), "uuid:p3"},
        {"other type", Probe(Id("uuid:n1"), "<d:Types>tds:Device</d:Types>"), nullptr},
        {"no types", Probe(Id("uuid:n2"), ""), nullptr},
        {"no message id", Probe(""), nullptr},
        {"malformed", Probe(Id("uuid:n3")).substr(0, 300), nullptr},
        {"probe matches",
         Probe(Id("uuid:n4"), "<d:Types>dn:NetworkVideoTransmitter</d:Types>",
               "http://schemas.xmlsoap.org/ws/2005/04/discovery/ProbeMatches"),
         nullptr},
        {"8192 bytes", ProbeOfSize("uuid:p4", 8192), "uuid:p4"},
        {"8193 bytes", ProbeOfSize("uuid:n5", 8193), nullptr},
        {"doctype",
         "<?xml version=\"1.0\"?><!DOCTYPE s:Envelope [<!ENTITY x \"uuid:n6\">]>" +
             Probe(Id("&x;")).substr(std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>").size()),
         nullptr},
        {"id of 300 bytes", Probe(Id("uuid:" + std::string(295, 'a'))), nullptr},
    };
    UdpClient client;
    int marker = 0;
    for (const auto& c : cases) {
        // A marker probe follows each case: the responder takes datagrams in order, so the
        // marker's answer coming first shows the case was dropped.
        const std::string markerId = "uuid:marker-" + std::to_string(++marker);
        client.Send(c.datagram);
        client.Send(Probe(Id(markerId)));
        Reply first(client.Receive());
        // An answered case yields two datagrams, its own answer and then the marker's. Both must
        // be read, or the leftover would be taken for the next case's answer.
        if (c.id) {
            EXPECT_EQ(Local(first, "RelatesTo"), c.id) << c.what;
            Reply second(client.Receive());
            EXPECT_EQ(Local(second, "RelatesTo"), markerId) << c.what;
        } else {
            EXPECT_EQ(Local(first, "RelatesTo"), markerId) << c.what;
        }
    }
    // Every datagram that reached the parser replaced "req.xml".
    std::ifstream req(dir.path + "/req.xml", std::ios::binary);
    std::stringstream last;
    last << req.rdbuf();
    // The marker was the last datagram parsed, and its answer has already arrived, so the file
    // must hold that probe byte for byte.
    EXPECT_EQ(last.str(), Probe(Id("uuid:marker-" + std::to_string(marker))));
}

TEST_F(Discovery, TheAnswerNamesTheDeviceAndRelatesToTheProbe)
{
    auto responder = Start("Gate 1", 8080, {"192.0.2.7", "192.0.2.8"});
    UdpClient client;
    // The id holds an escaped ampersand. It must read back as "a&b" once parsed and still be
    // escaped in the raw answer, which shows that the responder escapes it again.
    client.Send(Probe(Id("uuid:a&amp;b")));
    const std::string text = client.Receive();
    Reply r(text);
    ASSERT_TRUE(r.Parsed()) << text;
    EXPECT_EQ(Local(r, "RelatesTo"), "uuid:a&b");
    EXPECT_NE(text.find("uuid:a&amp;b"), std::string::npos);
    const std::string id = MakeUuidText(8080, kMachine);
    const std::string messageId = Local(r, "MessageID");
    // The message id differs with each answer, so only its length and prefix can be compared.
    EXPECT_EQ(messageId.size(), id.size());
    EXPECT_EQ(messageId.substr(0, 5), "uuid:");
    EXPECT_EQ(Local(r, "Address"), "urn:" + id);
    EXPECT_EQ(responder->EndpointAddress(), "urn:" + id);
    EXPECT_EQ(Local(r, "Types"), "dn:NetworkVideoTransmitter");
    // Compared to the letter, including the two blanks after video_encoder, the blank of "Gate 1"
    // as %20 and the empty location at the end.
    EXPECT_EQ(Local(r, "Scopes"),
              "onvif://www.onvif.org/type/video_encoder  onvif://www.onvif.org/hardware/Gate%201 "
              "onvif://www.onvif.org/name/Gate%201 onvif://www.onvif.org/location/");
    // One URL per address in the given order, with the device's port 8080 and not the discovery
    // port.
    EXPECT_EQ(Local(r, "XAddrs"),
              "http://192.0.2.7:8080/onvif/device_service http://192.0.2.8:8080/onvif/device_service");
    EXPECT_EQ(Local(r, "MetadataVersion"), "1");
    EXPECT_EQ(r.Count("//*[local-name()='ProbeMatch']"), 1);

    std::ifstream saved(dir.path + "/templ/res.xml", std::ios::binary);
    std::stringstream res;
    res << saved.rdbuf();
    EXPECT_EQ(Local(Reply(res.str()), "RelatesTo"), "uuid:a&b");

    // The same endpoint for the next probe and after a restart on the same port, each answer a
    // message identifier of its own.
    client.Send(Probe(Id("uuid:again")));
    Reply again(client.Receive());
    EXPECT_NE(Local(again, "MessageID"), messageId);
    EXPECT_EQ(Local(again, "Address"), "urn:" + id);
    // The new responder is started before the assignment destroys the old one, so without this
    // Stop both would run at once.
    responder->Stop();
    // With no addresses to offer, the answer is expected to fall back to 127.0.0.1.
    responder = Start("Gate 1", 8080, {});
    client.Send(Probe(Id("uuid:restarted")));
    Reply restarted(client.Receive());
    EXPECT_EQ(Local(restarted, "RelatesTo"), "uuid:restarted");
    EXPECT_EQ(Local(restarted, "Address"), "urn:" + id);
    EXPECT_EQ(Local(restarted, "XAddrs"), "http://127.0.0.1:8080/onvif/device_service");
}

TEST_F(Discovery, WithoutATemplateNothingIsSent)
{
    ASSERT_EQ(std::remove((dir.path + "/templ/probematches_templ.xml").c_str()), 0);
    auto responder = Start("Gate 1", 8080);
    UdpClient client;
    client.Send(Probe(Id("uuid:unanswered")));
    // The probe is parsed (and "req.xml" written) before the template is looked for.
    std::string req;
    // Polls for up to 30 seconds (3000 times 10 ms), since no answer will come to wait for.
    for (int i = 0; i < 3000 && req.find("uuid:unanswered") == std::string::npos; ++i) {
        usleep(10000);
        std::ifstream in(dir.path + "/req.xml");
        std::stringstream s;
        s << in.rdbuf();
        req = s.str();
    }
    ASSERT_NE(req.find("uuid:unanswered"), std::string::npos);
    {
        // Installing the template earlier could let the first probe still find it and be answered.
        std::lock_guard<std::mutex> l(DiscoveryMutex());   // the first datagram is done with
        InstallTemplate();
    }
    client.Send(Probe(Id("uuid:answered")));
    // This being the first answer shows that the earlier probe got none, and that a template added
    // after the start is picked up.
    EXPECT_EQ(Local(Reply(client.Receive()), "RelatesTo"), "uuid:answered");
}

TEST_F(Discovery, RespondersShareTheMulticastPortAndStopAlone)
{
    auto first = Start("Lane 1", 8080);
    auto second = Start("Lane 2", 8081);
    UdpClient client;
    client.Send(Probe(Id("uuid:both")), "239.255.255.250");
    std::set<std::string> addresses;
    // The two answers may come in either order, so the addresses are gathered in a set.
    for (int i = 0; i < 2; ++i) {
        Reply r(client.Receive());
        EXPECT_EQ(Local(r, "RelatesTo"), "uuid:both");
        addresses.insert(Local(r, "Address"));
    }
    EXPECT_EQ(addresses,
              (std::set<std::string>{"urn:" + MakeUuidText(8080, kMachine), "urn:" + MakeUuidText(8081, kMachine)}));

    first->Stop();
    // Only the second responder is left, and its answer shows that stopping the first didn't take
    // it out of the group.
    client.Send(Probe(Id("uuid:one")), "239.255.255.250");
    Reply r(client.Receive());
    EXPECT_EQ(Local(r, "RelatesTo"), "uuid:one");
    EXPECT_EQ(Local(r, "Address"), "urn:" + MakeUuidText(8081, kMachine));
}

TEST_F(Discovery, AUnicastProbeGetsOneAnswerPerDevice)
{
    auto first = Start("Lane 1", 8080);
    auto second = Start("Lane 2", 8081);
    auto camera = Start("Cam 1", 8082);
    UdpClient client;
    // Unlike multicast, a unicast datagram to a shared port is normally delivered to just one of
    // the sockets, yet all three devices must answer.
    client.Send(Probe(Id("uuid:unicast")));
    std::set<std::string> endpoints;
    std::set<std::string> messageIds;
    for (int i = 0; i < 3; ++i) {
        Reply r(client.Receive());
        EXPECT_EQ(Local(r, "RelatesTo"), "uuid:unicast");
        endpoints.insert(Local(r, "Address"));
        messageIds.insert(Local(r, "MessageID"));
    }
    // A device answering twice in place of another would leave fewer than three distinct
    // endpoints.
    EXPECT_EQ(endpoints.size(), 3u);
    EXPECT_EQ(messageIds.size(), 3u);
}

TEST(DiscoveryIdentity, OneEndpointPerPortOnOneMachineAndAnotherOnAnother)
{
    // The responder is never run: its endpoint address is already known after construction.
    const auto endpoint = [](const std::string& machine, int port) {
        DiscoveryOptions o;
        o.machineId = machine;
        return WSDiscoveryResponder("Gate 1", port, kDiscoveryPort, o).EndpointAddress();
    };
    EXPECT_EQ(endpoint("machine-a", 8080), endpoint("machine-a", 8080));
    EXPECT_NE(endpoint("machine-a", 8080), endpoint("machine-b", 8080));
    EXPECT_NE(endpoint("machine-a", 8080), endpoint("machine-a", 8081));
    EXPECT_EQ(endpoint("machine-a", 8080), "urn:" + MakeUuidText(8080, "machine-a"));
    // Without a given identifier, this machine's: the same on every start.
    DiscoveryOptions mine;
    EXPECT_EQ(WSDiscoveryResponder("Gate 1", 8080, kDiscoveryPort, mine).EndpointAddress(),
              "urn:" + MakeUuidText(8080, MachineIdentifier()));
    // Guards the comparison above, which would also hold if both sides were built from an empty
    // identifier.
    EXPECT_FALSE(MachineIdentifier().empty());
}

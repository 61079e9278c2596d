// The addresses a client is told, in a network namespace whose one interface has two addresses
// (a camera network and an office network): each client hears of the address it reached the
// device on, and the stream address it gets plays; a server bound to one address names it.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <memory>
#include <thread>

#include "NetVideo.h"
#include "OnvifClient.h"
#include "OnvifSoapThread.h"
#include "PeerProcess.h"
#include "PrivateNetwork.h"
#include "RtspPeers.h"
#include "WSDiscoveryResponder.h"
#include "DorvTestPaths.h"

// GStreamer and GLib keep some one-time allocations for the life of the process.
extern "C" __attribute__((used, visibility("default"))) const char* __lsan_default_suppressions()
{
    // LeakSanitizer looks this function up by name at run time, so the symbol must be kept and
    // visible. Each line of the text is one pattern, and a leak is ignored when its stack passes
    // through a library that matches.
    return "leak:libglib-2.0.so\nleak:libgstreamer-1.0.so\nleak:libgobject-2.0.so\nleak:libgstrtspserver-1.0.so\n";
}

using namespace onviftest;

namespace {

// Both are from ranges reserved for documentation, in different /24 networks.
const char kCameraNet[] = "192.0.2.10";
const char kOfficeNet[] = "198.51.100.10";

// Gives each test the two-address interface and, for those that call Start, an RTSP server with
// one stream and its SOAP device.
class OnvifAddresses : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string why = EnterPrivateNetwork();
        // A skip here leaves out the test body, but TearDown still runs, so it must cope with
        // members that were never set.
        if (!why.empty()) GTEST_SKIP() << why;
        // Static, so the interface pair is made once per process: adding the same names again
        // would fail. The && chain stops at the first command that fails, and each later test sees
        // the stored result. Both ends of the pair are brought up because a veth end has no
        // carrier while its peer is down.
        static const bool made = RunTool({"ip", "link", "add", "dorv4", "type", "veth", "peer", "name", "dorv5"}) &&
                                 RunTool({"ip", "addr", "add", std::string(kCameraNet) + "/24", "dev", "dorv4"}) &&
                                 RunTool({"ip", "addr", "add", std::string(kOfficeNet) + "/24", "dev", "dorv4"}) &&
                                 RunTool({"ip", "link", "set", "dorv4", "up"}) &&
                                 RunTool({"ip", "link", "set", "dorv5", "up"});
        ASSERT_TRUE(made);
    }
    void TearDown() override
    {
        // The device was started through net, so it goes before the streams and the RTSP server
        // do.
        soap.reset();
        // Null after a skip and in the probe test, which does not call Start.
        if (!net) return;
        net->RemoveAllLiveStreams();
        net->StopRtspServer();
    }
    // The services with the RTSP server on that address, a stream "Gate 1" and its device.
    void Start(const std::string& rtspAddress)
    {
        RtspSettings rtsp;
        rtsp.address = rtspAddress;
        // Port 0 leaves the choice to the system; the real port is known only once RtspPort turns
        // positive, which the wait below is for.
        rtsp.port = 0;
        net = std::make_unique<NetVideo>(rtsp);
        net->StartRtspServer();
        ASSERT_TRUE(camtest::WaitFor([&] { return net->RtspPort() > 0; }));
        net->AddLiveStream("Gate 1", 300000);
        soapPort = FreeTcpPort();
        // The fixture takes ownership of the returned thread and destroys it in TearDown.
        soap.reset(static_cast<OnvifSoapThread*>(net->StartSoapThread("Gate 1", soapPort, 300000)));
        ASSERT_TRUE(soap->WaitListening(30000));
    }
    rtsptest::TempDir tmp;
    std::unique_ptr<NetVideo> net;
    std::unique_ptr<OnvifSoapThread> soap;
    int soapPort = 0;
};

}  // namespace

TEST_F(OnvifAddresses, EachClientIsToldTheAddressItAskedOnAndTheStreamPlaysThere)
{
    // Bound to all addresses, the server has no single address of its own to name, so the answer
    // has to depend on where the client connected.
    Start("0.0.0.0");
    rtsptest::Pusher p(*net, "Gate 1", 160, 120, std::vector<uint8_t>(160 * 120 * 3, 128));
    for (const std::string host : {kCameraNet, kOfficeNet}) {
        SCOPED_TRACE(host);
        const Reply caps = Call(soapPort, "tds:GetCapabilities", "", "", host);
        EXPECT_EQ(caps.Str("//tt:Device/tt:XAddr"), "http://" + host + ":" + std::to_string(soapPort) + "/onvif/services")
            << caps.text;
        const Reply uri = Call(soapPort, "trt:GetStreamUri", "", "", host);
        // The space in "Gate 1" must arrive percent-encoded as %20.
        const std::string want = "rtsp://" + host + ":" + std::to_string(net->RtspPort()) + "/Gate%201";
        EXPECT_EQ(uri.Str("//tt:Uri"), want) << uri.text;
        // The expected URI is really opened, and the size found must be that of the pushed 160x120
        // pictures.
        EXPECT_EQ(rtsptest::ProbeUri(want, tmp.path), "h264,160,120");
    }
}

TEST_F(OnvifAddresses, AServerBoundToOneAddressIsNamedByIt)
{
    // As with DORV_RTSP_ADDRESS: the stream is on the office address only.
    Start(kOfficeNet);
    rtsptest::Pusher p(*net, "Gate 1", 160, 120, std::vector<uint8_t>(160 * 120 * 3, 128));
    // Asked on the camera address, yet the office address must be named, because the stream cannot
    // be reached on the other.
    const Reply uri = Call(soapPort, "trt:GetStreamUri", "", "", kCameraNet);
    const std::string want = "rtsp://" + std::string(kOfficeNet) + ":" + std::to_string(net->RtspPort()) + "/Gate%201";
    EXPECT_EQ(uri.Str("//tt:Uri"), want) << uri.text;
    EXPECT_EQ(rtsptest::ProbeUri(want, tmp.path), "h264,160,120");
}

TEST_F(OnvifAddresses, AProbeOnEachAddressListsThatAddressFirst)
{
    DiscoveryOptions o;
    // The responder gets a folder of its own, so its template is copied there before it starts.
    o.folder = tmp.path;
    ASSERT_EQ(mkdir((tmp.path + "/templ").c_str(), 0755), 0);
    const std::string templ = rtsptest::ReadFile(std::string(DORV_BIN_DIR) + "/templ/probematches_templ.xml");
    ASSERT_FALSE(templ.empty());
    { std::ofstream(tmp.path + "/templ/probematches_templ.xml", std::ios::binary) << templ; }
    WSDiscoveryResponder responder("Gate 1", 8080, 3702, o);
    responder.Run();
    // A datagram sent before the port is bound would be lost, and this test does not send it
    // again.
    ASSERT_TRUE(responder.WaitBound(30000));

    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in any{};
    any.sin_family = AF_INET;
    // Port 0 lets the system choose the port the answers come back to; both probes share this
    // socket.
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&any), sizeof any), 0);
    for (const std::string host : {kCameraNet, kOfficeNet}) {
        SCOPED_TRACE(host);
        // The message ID contains the host, so the second probe cannot be taken for a repeat of
        // the first.
        const std::string probe =
            "<?xml version=\"1.0\"?><s:Envelope xmlns:s=\"http://www.w3.org/2003/05/soap-envelope\" "
            "xmlns:a=\"http://schemas.xmlsoap.org/ws/2004/08/addressing\" "
            "xmlns:d=\"http://schemas.xmlsoap.org/ws/2005/04/discovery\" "
            "xmlns:dn=\"http://www.onvif.org/ver10/network/wsdl\"><s:Header>"
            "<a:Action>http://schemas.xmlsoap.org/ws/2005/04/discovery/Probe</a:Action>"
            "<a:MessageID>uuid:probe-" + host + "</a:MessageID></s:Header>"
            "<s:Body><d:Probe><d:Types>dn:NetworkVideoTransmitter</d:Types></d:Probe></s:Body></s:Envelope>";
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(3702);
        inet_pton(AF_INET, host.c_str(), &to.sin_addr);
        // Sent straight to the address under test and not to a multicast group, since the
        // destination is what should decide the order of the answer.
        ASSERT_EQ(sendto(fd, probe.data(), probe.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to),
                  static_cast<ssize_t>(probe.size()));
        pollfd p{fd, POLLIN, 0};
        ASSERT_GT(poll(&p, 1, 30000), 0);
        std::string buf(65536, '\0');
        const ssize_t n = recv(fd, buf.data(), buf.size(), 0);
        ASSERT_GT(n, 0);
        const Reply answer(buf.substr(0, static_cast<size_t>(n)));
        const std::string xaddrs = answer.Str("//*[local-name()='XAddrs']");
        // XAddrs is a list separated by spaces. The text up to the first space is the first entry;
        // with no space, substr takes the whole text.
        EXPECT_EQ(xaddrs.substr(0, xaddrs.find(' ')), "http://" + host + ":8080/onvif/device_service") << xaddrs;
        // The other address must still be listed, only not first.
        EXPECT_NE(xaddrs.find(host == kCameraNet ? kOfficeNet : kCameraNet), std::string::npos) << xaddrs;
    }
    close(fd);
    responder.Stop();
}

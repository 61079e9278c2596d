// The ONVIF device service over real SOAP 1.2 requests on 127.0.0.1: each answer's fields,
// the description updates, the faults and the thread's life.
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/stat.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <thread>

#include <openssl/evp.h>

#include "OnvifClient.h"
#include "NetVideo.h"
#include "OnvifSoapThread.h"

using namespace onviftest;

// GStreamer and GLib (the RTSP server of the services case) keep some one-time allocations for
// the life of the process.
extern "C" __attribute__((used, visibility("default"))) const char* __lsan_default_suppressions()
{
    // LeakSanitizer calls this hook by name when the process starts, so the symbol must stay in
    // the binary and be visible. Each newline-separated "leak:" entry is matched against the call
    // stack of an allocation, so a leak reached through one of these libraries is not reported,
    // even when project code made the call.
    return "leak:libglib-2.0.so\nleak:libgstreamer-1.0.so\nleak:libgobject-2.0.so\nleak:libgstrtspserver-1.0.so\n";
}

namespace {

// Given to each Device as its clock, which lets the date and time answer be compared field by
// field. The tokens of the security tests carry the real time from UtcNow instead.
std::time_t FixedNow() { return 1700000000; }   // 2023-11-14 22:13:20 UTC

// One running device service on its own thread. The constructor starts the thread but does not
// wait for the port, so a test calls WaitListening before its first request. The thread object
// belongs to this struct and goes with it at the end of the test's scope.
struct Device {
    // The default port is evaluated anew for each construction, so two devices in one test ask for
    // a port each. Passing a port explicitly is how a test makes devices meet on the same one.
    Device(const std::string& name, int bitRate, std::vector<std::string> addresses, int port = FreeTcpPort(),
           const OnvifCredentials& credentials = OnvifCredentials())
        : port(port)
    {
        OnvifSoapOptions o;
        o.credentials = credentials;
        // The list is captured by value because the callback is kept in the options handed to the
        // thread and can be called after this constructor's parameters are gone.
        o.addresses = [addresses] { return addresses; };
        o.now = FixedNow;
        // A short retry interval keeps the test of two devices on one port quick, since that test
        // waits until at least two binds have failed.
        o.bindRetryMs = 50;
        thread = std::make_unique<OnvifSoapThread>(name, port, bitRate, o);
        thread->Run();
    }
    // The free function needs its namespace here: inside the struct, the member of the same name
    // hides it.
    Reply Call(const std::string& element, const std::string& inner = "") { return onviftest::Call(port, element, inner); }
    int port;
    std::unique_ptr<OnvifSoapThread> thread;
};

// GetProfile answers one element called Profile, GetProfiles answers elements called Profiles. The
// two paths therefore differ in the last name as well as in the response, which matters when the
// elements are compared as text.
const char kProfile[] = "/s:Envelope/s:Body/trt:GetProfileResponse/trt:Profile";
const char kProfiles[] = "/s:Envelope/s:Body/trt:GetProfilesResponse/trt:Profiles";

}  // namespace

TEST(OnvifIdentity, UuidTextIsStablePerSeedAndShapedAsAUuid)
{
    const std::string a = MakeUuidText(8080);
    EXPECT_EQ(a, MakeUuidText(8080));
    EXPECT_NE(a, MakeUuidText(8081));
    // Five characters of "uuid:" plus 36 of the UUID: 32 hex digits and 4 hyphens. It is an ASSERT
    // because the checks below index into the text.
    ASSERT_EQ(a.size(), 41u);
    EXPECT_EQ(a.substr(0, 5), "uuid:");
    for (size_t i = 5; i < a.size(); ++i) {
        // k is the position within the UUID itself. Groups of 8, 4, 4, 4 and 12 digits put the
        // hyphens at 8, 13, 18 and 23; every other position must hold a lower-case hex digit.
        const size_t k = i - 5;
        if (k == 8 || k == 13 || k == 18 || k == 23)
            EXPECT_EQ(a[i], '-') << a;
        else
            EXPECT_TRUE(std::isxdigit(static_cast<unsigned char>(a[i])) && !std::isupper(a[i])) << a;
    }
}

TEST(OnvifIdentity, DurationsAreWrittenInTheShortForm)
{
    // Hours, minutes and seconds are written even when zero, while the fraction appears only for a
    // remainder below one second and is padded to three digits. 3723004 ms is 3600 s + 120 s + 3 s
    // + 4 ms, hence PT1H2M3.004S.
    const struct { long ms; const char* text; } cases[] = {
        {60, "PT0H0M0.060S"}, {1000, "PT0H0M1S"}, {0, "PT0H0M0S"}, {3723004, "PT1H2M3.004S"}};
    for (const auto& c : cases) EXPECT_EQ(OnvifDuration(c.ms), c.text) << c.ms;
}

TEST(OnvifSoap, DeviceInformationScopesAndStreamUriFromTheDescription)
{
    // The space in the name tells raw from escaped use: the model is reported as "Gate 1", while
    // the name scope and the stream address carry "Gate%201". With an empty address list the
    // stream address falls back to 127.0.0.1.
    Device d("Gate 1", 2000000, {});
    ASSERT_TRUE(d.thread->WaitListening(30000));

    Reply info = d.Call("tds:GetDeviceInformation");
    const std::string r = "/s:Envelope/s:Body/tds:GetDeviceInformationResponse/";
    EXPECT_EQ(info.Str(r + "tds:Manufacturer"), "Dorvanta") << info.text;
    EXPECT_EQ(info.Str(r + "tds:Model"), "Gate 1");
    EXPECT_EQ(info.Str(r + "tds:FirmwareVersion"), "1.1");
    EXPECT_EQ(info.Str(r + "tds:SerialNumber"), "12345678");
    EXPECT_EQ(info.Str(r + "tds:HardwareId"), "123456");

    Reply scopes = d.Call("tds:GetScopes");
    const std::string s = "/s:Envelope/s:Body/tds:GetScopesResponse/tds:Scopes";
    // Stops the test unless there are exactly three scopes, so the next count, which also expects
    // three, proves that every one of them is marked Fixed.
    ASSERT_EQ(scopes.Count(s), 3) << scopes.text;
    EXPECT_EQ(scopes.Count(s + "[tt:ScopeDef='Fixed']"), 3);
    EXPECT_EQ(scopes.Str(s + "[1]/tt:ScopeItem"), "onvif://www.onvif.org/type/video_encoder");
    EXPECT_EQ(scopes.Str(s + "[2]/tt:ScopeItem"), "onvif://www.onvif.org/location/building/headquarter");
    EXPECT_EQ(scopes.Str(s + "[3]/tt:ScopeItem"), "onvif://www.onvif.org/name/Gate%201");

    // Any request parameters are ignored.
    Reply uri = d.Call("trt:GetStreamUri", "<trt:ProfileToken>nothing</trt:ProfileToken>");
    const std::string u = "/s:Envelope/s:Body/trt:GetStreamUriResponse/trt:MediaUri/";
    // No RTSP server is started in this test. The address is put together from the host, port 8554
    // and the escaped name, so it can be asked for before anything is streaming.
    EXPECT_EQ(uri.Str(u + "tt:Uri"), "rtsp://127.0.0.1:8554/Gate%201") << uri.text;
    EXPECT_EQ(uri.Str(u + "tt:InvalidAfterConnect"), "false");
    EXPECT_EQ(uri.Str(u + "tt:InvalidAfterReboot"), "false");
    EXPECT_EQ(uri.Str(u + "tt:Timeout"), "PT0H0M1S");

    Reply time = d.Call("tds:GetSystemDateAndTime");
    const std::string t = "/s:Envelope/s:Body/tds:GetSystemDateAndTimeResponse/tds:SystemDateAndTime/";
    EXPECT_EQ(time.Str(t + "tt:DateTimeType"), "Manual") << time.text;
    EXPECT_EQ(time.Str(t + "tt:DaylightSavings"), "false");
    EXPECT_EQ(time.Str(t + "tt:UTCDateTime/tt:Date/tt:Year"), "2023");
    EXPECT_EQ(time.Str(t + "tt:UTCDateTime/tt:Date/tt:Month"), "11");
    EXPECT_EQ(time.Str(t + "tt:UTCDateTime/tt:Date/tt:Day"), "14");
    EXPECT_EQ(time.Str(t + "tt:UTCDateTime/tt:Time/tt:Hour"), "22");
    EXPECT_EQ(time.Str(t + "tt:UTCDateTime/tt:Time/tt:Minute"), "13");
    EXPECT_EQ(time.Str(t + "tt:UTCDateTime/tt:Time/tt:Second"), "20");
}

TEST(OnvifSoap, CapabilitiesAdvertiseTheFirstAddressAndOneVersionEveryTime)
{
    // The empty list covers the loopback fallback. The list of two shows that the first entry is
    // advertised and the second is left out.
    const struct { std::vector<std::string> addresses; std::string host; } cases[] = {
        {{}, "127.0.0.1"}, {{"127.0.0.2", "127.0.0.3"}, "127.0.0.2"}};
    for (const auto& c : cases) {
        Device d("Lane A", 1000, c.addresses);
        ASSERT_TRUE(d.thread->WaitListening(30000));
        const std::string xaddr = "http://" + c.host + ":" + std::to_string(d.port) + "/onvif/services";
        // The same request is sent twice to one device, so anything that piled up from answer to
        // answer would show in the second round, above all in the count of SupportedVersions,
        // which must stay at 1.
        for (int round = 0; round < 2; ++round) {
            Reply r = d.Call("tds:GetCapabilities", "<tds:Category>Media</tds:Category>");
            const std::string k = "/s:Envelope/s:Body/tds:GetCapabilitiesResponse/tds:Capabilities/";
            ASSERT_EQ(r.Count("/s:Envelope/s:Body/tds:GetCapabilitiesResponse/tds:Capabilities"), 1) << r.text;
            EXPECT_EQ(r.Count(k + "tt:Analytics"), 0);
            EXPECT_EQ(r.Count(k + "tt:Extension"), 0);
            for (const char* svc : {"Device", "Events", "Imaging", "Media", "PTZ"})
                EXPECT_EQ(r.Str(k + "tt:" + svc + "/tt:XAddr"), xaddr) << svc;
            const std::string net = k + "tt:Device/tt:Network/tt:";
            EXPECT_EQ(r.Str(net + "IPFilter"), "true");
            EXPECT_EQ(r.Str(net + "ZeroConfiguration"), "true");
            EXPECT_EQ(r.Str(net + "IPVersion6"), "false");
            EXPECT_EQ(r.Str(net + "DynDNS"), "false");
            const std::string sys = k + "tt:Device/tt:System/tt:";
            EXPECT_EQ(r.Str(sys + "DiscoveryResolve"), "true");
            EXPECT_EQ(r.Str(sys + "DiscoveryBye"), "false");
            EXPECT_EQ(r.Str(sys + "RemoteDiscovery"), "true");
            EXPECT_EQ(r.Str(sys + "SystemBackup"), "false");
            EXPECT_EQ(r.Str(sys + "SystemLogging"), "false");
            EXPECT_EQ(r.Str(sys + "FirmwareUpgrade"), "false");
            EXPECT_EQ(r.Count(sys + "SupportedVersions"), 1);
            EXPECT_EQ(r.Str(sys + "SupportedVersions/tt:Major"), "1");
            EXPECT_EQ(r.Str(sys + "SupportedVersions/tt:Minor"), "0");
            // The XPath union counts both optional elements at once, so zero means that neither is
            // present.
            EXPECT_EQ(r.Count(k + "tt:Device/tt:IO | " + k + "tt:Device/tt:Security"), 0);
            const std::string ev = k + "tt:Events/tt:";
            EXPECT_EQ(r.Str(ev + "WSSubscriptionPolicySupport"), "false");
            EXPECT_EQ(r.Str(ev + "WSPullPointSupport"), "false");
            EXPECT_EQ(r.Str(ev + "WSPausableSubscriptionManagerInterfaceSupport"), "false");
            const std::string st = k + "tt:Media/tt:StreamingCapabilities/tt:";
            EXPECT_EQ(r.Str(st + "RTPMulticast"), "true");
            EXPECT_EQ(r.Str(st + "RTP_TCP"), "true");
            EXPECT_EQ(r.Str(st + "RTP_RTSP_TCP"), "false");
        }
        Reply uri = d.Call("trt:GetStreamUri");
        EXPECT_EQ(uri.Str("//tt:Uri"), "rtsp://" + c.host + ":8554/Lane%20A");
    }
}

TEST(OnvifSoap, ProfilesDescribeTheVideoAndDifferOnlyInNameAndGovLength)
{
    Device d("Lane A", 1500000, {});
    ASSERT_TRUE(d.thread->WaitListening(30000));

    // The token names no profile of the device, yet the one profile is answered: the request's
    // token is not looked up.
    Reply one = d.Call("trt:GetProfile", "<trt:ProfileToken>no-such-profile</trt:ProfileToken>");
    const std::string p = kProfile;
    EXPECT_EQ(one.Str(p + "/@token"), "mobile_h264") << one.text;
    EXPECT_EQ(one.Count(p + "/@fixed"), 0);
    EXPECT_EQ(one.Str(p + "/tt:Name"), "mobile1");
    const std::string vs = p + "/tt:VideoSourceConfiguration";
    EXPECT_EQ(one.Str(vs + "/tt:Name"), "user0");
    EXPECT_EQ(one.Str(vs + "/tt:UseCount"), "0");
    EXPECT_EQ(one.Str(vs + "/@token"), "0");
    EXPECT_EQ(one.Str(vs + "/tt:SourceToken"), "0");
    for (const char* a : {"x", "y", "width", "height"}) EXPECT_EQ(one.Str(vs + "/tt:Bounds/@" + a), "-1") << a;
    const std::string ve = p + "/tt:VideoEncoderConfiguration";
    EXPECT_EQ(one.Str(ve + "/tt:Name"), "mobile h264");
    EXPECT_EQ(one.Str(ve + "/tt:UseCount"), "0");
    EXPECT_EQ(one.Str(ve + "/@token"), "mobile_h264");
    EXPECT_EQ(one.Str(ve + "/tt:Encoding"), "H264");
    EXPECT_EQ(one.Str(ve + "/tt:Resolution/tt:Width"), "640");
    EXPECT_EQ(one.Str(ve + "/tt:Resolution/tt:Height"), "480");
    EXPECT_EQ(one.Str(ve + "/tt:Quality"), "80");
    EXPECT_EQ(one.Str(ve + "/tt:RateControl/tt:FrameRateLimit"), "25");
    EXPECT_EQ(one.Str(ve + "/tt:RateControl/tt:EncodingInterval"), "0");
    EXPECT_EQ(one.Str(ve + "/tt:RateControl/tt:BitrateLimit"), "1500000");
    EXPECT_EQ(one.Count(ve + "/tt:MPEG4"), 0);
    EXPECT_EQ(one.Str(ve + "/tt:H264/tt:GovLength"), "5");
    EXPECT_EQ(one.Str(ve + "/tt:H264/tt:H264Profile"), "Baseline");
    EXPECT_EQ(one.Str(ve + "/tt:Multicast/tt:Address/tt:Type"), "IPv4");
    EXPECT_EQ(one.Str(ve + "/tt:Multicast/tt:Address/tt:IPv4Address"), "0.0.0.0");
    EXPECT_EQ(one.Str(ve + "/tt:Multicast/tt:Port"), "0");
    EXPECT_EQ(one.Str(ve + "/tt:Multicast/tt:TTL"), "5");
    EXPECT_EQ(one.Str(ve + "/tt:Multicast/tt:AutoStart"), "false");
    EXPECT_EQ(one.Str(ve + "/tt:SessionTimeout"), "PT0H0M0.060S");
    // The three children are the name, the video source configuration and the video encoder
    // configuration checked above. Counting all child elements catches any extra section without
    // naming it.
    EXPECT_EQ(one.Count(p + "/*"), 3);   // no audio, PTZ, analytics, metadata or extension

    Reply all = d.Call("trt:GetProfiles");
    ASSERT_EQ(all.Count(kProfiles), 1) << all.text;
    EXPECT_EQ(all.Str(std::string(kProfiles) + "/tt:Name"), "mobile h264");
    EXPECT_EQ(all.Str(std::string(kProfiles) + "/tt:VideoEncoderConfiguration/tt:H264/tt:GovLength"), "30");
    // With those two fields emptied both profiles are the same element apart from its name.
    const std::vector<std::string> blankOne = {p + "/tt:Name", ve + "/tt:H264/tt:GovLength"};
    // The same two fields as in the list for the single profile, addressed under the other
    // response. Both lists must name matching fields, or the dumps differ for a reason the test
    // does not mean.
    const std::vector<std::string> blankAll = {std::string(kProfiles) + "/tt:Name",
                                               std::string(kProfiles) + "/tt:VideoEncoderConfiguration/tt:H264/tt:GovLength"};
    std::string a = one.Dump(p, blankOne), b = all.Dump(kProfiles, blankAll);
    // An empty dump means the path matched nothing. Stopping here also keeps the replacements
    // below from being called with npos, which makes std::string::replace throw.
    ASSERT_FALSE(a.empty());
    // Swaps the differing element names for a common "X": find takes the opening tag, then rfind
    // takes the closing one. The lengths are those of the names, 11 for "trt:Profile" and 12 for
    // "trt:Profiles"; with 11 for the second, a stray "s" would remain and the comparison would
    // fail.
    a.replace(a.find("trt:Profile"), 11, "X");
    b.replace(b.find("trt:Profiles"), 12, "X");
    a.replace(a.rfind("trt:Profile"), 11, "X");
    b.replace(b.rfind("trt:Profiles"), 12, "X");
    EXPECT_EQ(a, b);

    Reply sources = d.Call("trt:GetVideoSources");
    const std::string v = "/s:Envelope/s:Body/trt:GetVideoSourcesResponse/trt:VideoSources";
    ASSERT_EQ(sources.Count(v), 1) << sources.text;
    EXPECT_EQ(sources.Str(v + "/@token"), "0");
    EXPECT_EQ(sources.Str(v + "/tt:Framerate"), "25");
    EXPECT_EQ(sources.Str(v + "/tt:Resolution/tt:Width"), "640");
    EXPECT_EQ(sources.Str(v + "/tt:Resolution/tt:Height"), "480");
    EXPECT_EQ(sources.Count(v + "/tt:Imaging"), 0);
}

TEST(OnvifSoap, ACameraReportsItsStreamedSizeOnlyWhenTheSizeChanges)
{
    Device camera("Cam 1", 1024000, {});
    // A second device that is never given a size. Checking it at the end shows that a size set on
    // one thread does not reach another.
    Device lane("Lane 1", 700000, {});
    ASSERT_TRUE(camera.thread->WaitListening(30000));
    ASSERT_TRUE(lane.thread->WaitListening(30000));
    const std::string ve = std::string(kProfile) + "/tt:VideoEncoderConfiguration/";
    // Reads the picture size and frame rate through both GetProfile and GetVideoSources, so the
    // two answers cannot drift apart. The bit rate is compared in the profile only.
    auto expect = [&](Device& d, const char* w, const char* h, const char* fps, const char* rate) {
        Reply r = d.Call("trt:GetProfile");
        EXPECT_EQ(r.Str(ve + "tt:Resolution/tt:Width"), w) << r.text;
        EXPECT_EQ(r.Str(ve + "tt:Resolution/tt:Height"), h);
        EXPECT_EQ(r.Str(ve + "tt:RateControl/tt:FrameRateLimit"), fps);
        EXPECT_EQ(r.Str(ve + "tt:RateControl/tt:BitrateLimit"), rate);
        Reply s = d.Call("trt:GetVideoSources");
        EXPECT_EQ(s.Str("//tt:Resolution/tt:Width"), w);
        EXPECT_EQ(s.Str("//tt:Resolution/tt:Height"), h);
        EXPECT_EQ(s.Str("//tt:Framerate"), fps);
    };
    expect(camera, "640", "480", "25", "1024000");
    // A new size replaces the bit rate too: the configured 1024000 gives way to 512 in the next
    // answer, along with 320 x 240 at 10 frames.
    EXPECT_EQ(camera.thread->SetVideoSize(320, 240, 10), 0);
    expect(camera, "320", "240", "10", "512");
    EXPECT_EQ(camera.thread->SetVideoSize(320, 240, 30), 0);   // same size, new rate: nothing
    expect(camera, "320", "240", "10", "512");
    expect(lane, "640", "480", "25", "700000");
}

TEST(OnvifSoap, EveryOtherOperationAnswersAnEmptySuccess)
{
    Device d("Lane A", 1000, {});
    ASSERT_TRUE(d.thread->WaitListening(30000));
    const char* ops[] = {"tds:GetServices",            "tds:GetNetworkInterfaces",    "tds:GetUsers",
                         "tds:RemoveIPAddressFilter",  "tev:GetServiceCapabilities",  "tev:CreatePullPointSubscription",
                         "trt:CreateProfile",          "trt:GetSnapshotUri",          "tls:GetLayout",
                         "tls:DeletePaneConfiguration"};
    // Copying each entry into a std::string lets the paths below be joined with +, which two plain
    // character pointers would not allow.
    for (const std::string op : ops) {
        Reply r = d.Call(op, "<tds:Name>x</tds:Name>");
        const std::string answer = "/s:Envelope/s:Body/" + op + "Response";
        EXPECT_EQ(r.Count(answer), 1) << op << "\n" << r.text;
        // node() matches text and comments as well as elements, so the response element must be
        // completely empty, without even whitespace inside.
        EXPECT_EQ(r.Count(answer + "/node()"), 0) << op;
        EXPECT_EQ(r.Count("//s:Fault"), 0) << op;
    }
    Reply info = d.Call("tds:GetDeviceInformation");
    EXPECT_EQ(info.Str("//tds:Model"), "Lane A");
}

namespace {

// A SOAP 1.2 fault with that code and ONVIF subcode (QNames: the prefix of the subcode must
// be the one the answer binds to the ONVIF error namespace).
void ExpectOnvifFault(const Reply& r, const std::string& code, const std::string& subcode, const std::string& what)
{
    // The prefix before the colon is the answer's own choice, so only the local part of the code
    // is compared.
    EXPECT_EQ(r.Str("substring-after(//s:Fault/s:Code/s:Value, ':')"), code) << what << "\n" << r.text;
    const std::string sub = r.Str("//s:Fault/s:Code/s:Subcode/s:Value");
    const size_t colon = sub.find(':');
    // An ASSERT in a helper leaves only the helper, and the calling test goes on with its next
    // case. It is needed here because the lines below cut the text at the colon.
    ASSERT_NE(colon, std::string::npos) << what << "\n" << r.text;
    EXPECT_EQ(sub.substr(colon + 1), subcode) << what;
    // The prefix sits inside element text, where an XML parser does not resolve it. The raw answer
    // is therefore searched for its declaration: a value "p:NotAuthorized" needs xmlns:p bound to
    // the error namespace.
    EXPECT_NE(r.text.find("xmlns:" + sub.substr(0, colon) + "=\"http://www.onvif.org/ver10/error\""), std::string::npos)
        << what << "\n" << r.text;
}

}  // namespace

TEST(OnvifSoap, OperationsThatWouldChangeTheDeviceAnswerActionNotSupported)
{
    Device d("Lane A", 1000, {});
    ASSERT_TRUE(d.thread->WaitListening(30000));
    const char* ops[] = {"tds:CreateUsers",       "tds:SetUser",
                         "tds:DeleteUsers",       "tds:SetIPAddressFilter",
                         "tds:AddIPAddressFilter", "tds:SetAccessPolicy",
                         "tds:SetSystemFactoryDefault", "tds:SystemReboot",
                         "tds:SetHostname",       "tds:SetNetworkInterfaces",
                         "tds:SetNetworkDefaultGateway", "tds:SetDNS",
                         "tds:SetNTP"};
    for (const std::string op : ops) {
        Reply r = d.Call(op, "<tds:Name>x</tds:Name>");
        // A refused operation must not also carry its normal response element, so its absence is
        // checked apart from the fault.
        EXPECT_EQ(r.Count("/s:Envelope/s:Body/" + op + "Response"), 0) << op << "\n" << r.text;
        ExpectOnvifFault(r, "Receiver", "ActionNotSupported", op);
    }
}

namespace {

struct FaultCase {
    const char* what;
    // Holding the bytes of the request rather than an operation name lets a case send a body that
    // is not a SOAP envelope at all.
    std::string request;   // whole HTTP request
    const char* reasonPart;   // "" when any fault or a closed connection will do
};

}  // namespace

TEST(OnvifSoap, FaultsAreAnsweredAndTheNextRequestIsServed)
{
    Device d("Lane A", 1000, {});
    ASSERT_TRUE(d.thread->WaitListening(30000));
    const int port = d.port;

    // mkstemp writes the generated name over the X characters, so this has to be a writable array
    // and not a pointer to a literal. The finished path is then used in the DOCTYPE request and
    // for the removal at the end.
    char secretPath[] = "/tmp/dorv-onvif-secret-XXXXXX";
    const int fd = mkstemp(secretPath);
    ASSERT_GE(fd, 0);
    const std::string secret = "TOP-SECRET-CONTENT-9731";
    ASSERT_EQ(write(fd, secret.data(), secret.size()), static_cast<ssize_t>(secret.size()));
    close(fd);

    // The external entity names the temporary file and is used inside tds:Name. A parser that
    // loaded it would have the file's text in the request, which is why the answers are searched
    // for that text.
    const std::string doctype =
        "<?xml version=\"1.0\"?><!DOCTYPE s:Envelope [<!ENTITY x SYSTEM \"file://" + std::string(secretPath) +
        "\">]><s:Envelope xmlns:s=\"http://www.w3.org/2003/05/soap-envelope\" "
        "xmlns:tds=\"http://www.onvif.org/ver10/device/wsdl\"><s:Body><tds:SetHostname><tds:Name>&x;</tds:Name>"
        "</tds:SetHostname></s:Body></s:Envelope>";
    // The name alone is 1 << 20 = 1048576 characters, so the body is larger than 1 MiB once the
    // envelope is around it.
    const std::string big = Envelope("<tds:SetHostname><tds:Name>" + std::string(1 << 20, 'a') +
                                     "</tds:Name></tds:SetHostname>");
    const FaultCase cases[] = {
        {"imaging", HttpPost(port, Envelope("<timg:GetImagingSettings><timg:VideoSourceToken>0</timg:VideoSourceToken></timg:GetImagingSettings>")),
         "Method 'timg:GetImagingSettings' not implemented: method name or namespace not recognized"},
        {"ptz", HttpPost(port, Envelope("<tptz:ContinuousMove/>")),
         "Method 'tptz:ContinuousMove' not implemented: method name or namespace not recognized"},
        {"unknown", HttpPost(port, Envelope("<tds:NoSuchThing/>")),
         "Method 'tds:NoSuchThing' not implemented: method name or namespace not recognized"},
        {"malformed", HttpPost(port, "<<not xml>> <tds:GetDeviceInformation/>"), ""},
        {"1 MiB", HttpPost(port, big), ""},
        {"doctype", HttpPost(port, doctype), ""},
    };
    for (const auto& c : cases) {
        HttpReply raw = Exchange(port, c.request);
        EXPECT_TRUE(raw.ok) << c.what;
        EXPECT_EQ(raw.body.find(secret), std::string::npos) << c.what;
        // The malformed body has a well-formed GetDeviceInformation element after the garbage.
        // This check makes sure the service does not skip ahead and answer it.
        EXPECT_EQ(raw.body.find("GetDeviceInformationResponse"), std::string::npos) << c.what;
        // A non-empty reasonPart must occur somewhere in the fault's reason. Otherwise a body, if
        // one came, must hold exactly one fault. The DOCTYPE case is exempt from that and is held
        // only to the checks above and to the follow-up request.
        if (*c.reasonPart) {
            Reply r(raw.body);
            EXPECT_NE(r.Str("//s:Fault/s:Reason/s:Text").find(c.reasonPart), std::string::npos)
                << c.what << "\n" << raw.body;
        } else if (std::string(c.what) != "doctype" && !raw.body.empty()) {
            EXPECT_EQ(Reply(raw.body).Count("//s:Fault"), 1) << c.what << "\n" << raw.body;
        }
        // A fresh request after every case, inside the loop, so that a failure names the request
        // that left the service unable to answer.
        Reply next = d.Call("tds:GetDeviceInformation");
        EXPECT_EQ(next.Str("//tds:Model"), "Lane A") << "after " << c.what;
    }
    std::remove(secretPath);
}

TEST(OnvifSoap, ASilentClientDoesNotHoldTheStop)
{
    Device d("Lane A", 1000, {});
    ASSERT_TRUE(d.thread->WaitListening(30000));
    const int fd = ConnectLoopback(d.port);
    ASSERT_GE(fd, 0);
    // The 17 bytes are the request line with its CR LF. The blank line that ends the headers never
    // comes, so the service is left with an unfinished request when it is told to stop.
    ASSERT_EQ(send(fd, "POST / HTTP/1.1\r\n", 17, MSG_NOSIGNAL), 17);   // then nothing
    d.thread->Stop();   // returns once the thread has ended (the suite's time-out guards a hang)
    char c;
    // Closed by the thread on its way out (or reset, when still waiting in the backlog).
    EXPECT_LE(recv(fd, &c, 1, 0), 0);
    close(fd);
    // With the thread ended nothing listens on the port any more, so a new connection has to fail.
    EXPECT_LT(ConnectLoopback(d.port), 0);
}

namespace {

// Whether the peer closes the connection within limit (whatever it sent first is read).
bool ClosedWithin(int fd, std::chrono::milliseconds limit)
{
    // The steady clock keeps the deadline independent of changes to the system time.
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        pollfd p{fd, POLLIN, 0};
        // Waiting in slices of 100 ms brings the loop back to its deadline check, so the function
        // can overrun the limit by about one slice at most.
        if (poll(&p, 1, 100) <= 0) continue;
        char buf[4096];
        // Zero is an orderly close and a negative result a reset; both count as closed. Bytes that
        // arrive first are dropped and the wait goes on.
        if (recv(fd, buf, sizeof buf, 0) <= 0) return true;
    }
    return false;
}

}  // namespace

TEST(OnvifSoap, SilentAndTricklingClientsHoldNeitherTheDeviceNorAnotherClient)
{
    Device d("Lane A", 1000, {});
    ASSERT_TRUE(d.thread->WaitListening(30000));
    std::vector<int> silent;
    // These connections are opened before the client that expects an answer, so a service that
    // handled connections strictly one after another would be stuck on them.
    for (int i = 0; i < 3; ++i) {
        silent.push_back(ConnectLoopback(d.port));
        ASSERT_GE(silent.back(), 0);
    }
    // A client that sends its request one byte a second, until the device closes on it.
    const int trickler = ConnectLoopback(d.port);
    ASSERT_GE(trickler, 0);
    const std::string request = HttpPost(d.port, Envelope("<tds:GetDeviceInformation/>"));
    // Written by the trickling thread and read by the test, hence atomic. The first tells the test
    // that a byte is really on its way before the other client calls; the second records how the
    // connection ended.
    std::atomic<bool> trickled{false}, trickleClosed{false};
    std::thread trickle([&] {
        // At most 60 bytes at about one a second, so the thread ends after roughly a minute even
        // if the device never closes the connection.
        for (size_t i = 0; i < 60 && i < request.size(); ++i) {
            if (send(trickler, &request[i], 1, MSG_NOSIGNAL) != 1) break;
            trickled = true;
            pollfd p{trickler, POLLIN, 0};
            // The poll is both the one-second pause between bytes and the watch for the device's
            // reaction. A time-out means that nothing happened and the next byte is due.
            if (poll(&p, 1, 1000) > 0) {
                char c;
                // True only for a close or reset. If the device sent data instead, recv returns 1,
                // the flag stays false and the test fails.
                trickleClosed = recv(trickler, &c, 1, 0) <= 0;
                break;
            }
        }
    });
    while (!trickled) std::this_thread::yield();

    // Another client is answered while the slow ones are all still open.
    EXPECT_EQ(d.Call("tds:GetDeviceInformation").Str("//tds:Model"), "Lane A");
    for (int fd : silent) {
        // A zero time-out asks for the state at this moment: 0 means neither data nor a close is
        // pending, so the silent client is still connected.
        pollfd p{fd, POLLIN, 0};
        EXPECT_EQ(poll(&p, 1, 0), 0) << "a silent client was closed before the other one was answered";
    }
    // Then each is closed at its deadline, the trickling one while it still sends.
    for (int fd : silent) {
        // The 60 seconds are the test's upper bound for the wait, not the device's own deadline.
        EXPECT_TRUE(ClosedWithin(fd, std::chrono::seconds(60)));
        close(fd);
    }
    // The join comes before the flag is read and before the socket is closed, because the thread
    // uses that descriptor until it ends.
    trickle.join();
    EXPECT_TRUE(trickleClosed);
    close(trickler);
}

TEST(OnvifSoap, ASecondDeviceOnOnePortWaitsAndARestartedOneAnswersAtOnce)
{
    Device first("First", 1000, {});
    ASSERT_TRUE(first.thread->WaitListening(30000));
    Device second("Second", 1000, {}, first.port);
    // Polls for up to 3000 x 10 ms = 30 s. Two failures rather than one show that the thread tried
    // again after the first refusal.
    for (int i = 0; i < 3000 && second.thread->BindFailures() < 2; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_GE(second.thread->BindFailures(), 2);   // it keeps trying
    EXPECT_EQ(first.Call("tds:GetDeviceInformation").Str("//tds:Model"), "First");

    // Stopping the first device frees the port. The second one is not restarted: its own retries
    // have to pick the port up.
    first.thread->Stop();
    ASSERT_TRUE(second.thread->WaitListening(30000));
    EXPECT_EQ(second.Call("tds:GetDeviceInformation").Str("//tds:Model"), "Second");
    second.thread->Stop();

    // The connections just served leave the port in TIME_WAIT; the restart binds anyway.
    Device again("Again", 1000, {}, first.port);
    ASSERT_TRUE(again.thread->WaitListening(30000));
    // Zero failures mean that the very first bind succeeded, so the restart did not merely get
    // through on a later retry.
    EXPECT_EQ(again.thread->BindFailures(), 0);
    EXPECT_EQ(again.Call("tds:GetDeviceInformation").Str("//tds:Model"), "Again");
}

TEST(OnvifSoap, TheServicesStartADeviceWhoseStreamAddressNamesTheRunningRtspPort)
{
    RtspSettings rtsp;
    rtsp.address = "127.0.0.1";
    // Port 0 lets the system choose a free one. RtspPort returns 0 until the server is running,
    // which is what the loop below waits on.
    rtsp.port = 0;
    NetVideo net(rtsp);
    // This address differs from the server's on purpose. Were it used for the stream, the expected
    // address at the end of the test would not match.
    net.SetHostAddressSource([] { return std::vector<std::string>{"127.0.0.5"}; });
    net.StartRtspServer();
    for (int i = 0; i < 3000 && net.RtspPort() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_GT(net.RtspPort(), 0);

    const int port = FreeTcpPort();
    // The returned thread is owned by the caller, so it goes straight into a unique_ptr. It is
    // handed out as the base type, hence the cast before WaitListening.
    std::unique_ptr<SoapThread> soap(net.StartSoapThread(wxString::FromUTF8("Gate 1"), port, 4000));
    ASSERT_TRUE(soap);
    ASSERT_TRUE(static_cast<OnvifSoapThread*>(soap.get())->WaitListening(30000));
    Reply uri = onviftest::Call(port, "trt:GetStreamUri");
    // The server listens on 127.0.0.1 only: that is where the stream plays, whatever the machine's
    // other addresses.
    EXPECT_EQ(uri.Str("//tt:Uri"), "rtsp://127.0.0.1:" + std::to_string(net.RtspPort()) + "/Gate%201") << uri.text;
    // The SOAP thread is stopped first, so no request is being answered while the streams and the
    // RTSP server are taken down.
    soap->Stop();
    net.RemoveAllLiveStreams();
    net.StopRtspServer();
}

namespace {

// Only the opening tag; whoever uses it appends the content and the closing tag. The s prefix is
// not declared here, so the text is valid only inside an envelope that binds it.
const char kSecurityOpen[] =
    "<wsse:Security s:mustUnderstand=\"true\" "
    "xmlns:wsse=\"http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-secext-1.0.xsd\" "
    "xmlns:wsu=\"http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-utility-1.0.xsd\">";
const char kTokenProfile[] = "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-username-token-profile-1.0";

std::string Base64(const std::string& bytes)
{
    // Every started group of 3 bytes becomes 4 characters, and EVP_EncodeBlock adds a terminating
    // NUL, hence the + 1. For 16 bytes that is 4 x 6 + 1 = 25; the call returns 24 and the resize
    // drops the NUL. Empty input gives an empty string.
    std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(&out[0]),
                                  reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
    out.resize(static_cast<size_t>(n));
    return out;
}

std::string Sha1(const std::string& bytes)
{
    // Sized for the largest digest OpenSSL has; n then receives the real length, 20 for SHA-1. The
    // result is raw bytes that may include zeros, so the string is built with an explicit length.
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    EVP_Digest(bytes.data(), bytes.size(), md, &n, EVP_sha1(), nullptr);
    return std::string(reinterpret_cast<const char*>(md), n);
}

std::string UtcNow()
{
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

// The WS-Security header ONVIF clients send: a UsernameToken with the password as digest
// (Base64(SHA-1(nonce + created + password))) or as text.
std::string Token(const std::string& user, const std::string& password, bool digest, const std::string& nonce)
{
    // Taken once, because the same text goes into the digest and into the Created element. Two
    // calls could fall on either side of a second and make a correct password fail.
    const std::string created = UtcNow();
    std::string t = std::string(kSecurityOpen) + "<wsse:UsernameToken><wsse:Username>" + user + "</wsse:Username>";
    // The digest is computed over the raw nonce while the header carries it in Base64, so the
    // receiver has to decode it before hashing. The text form sends neither nonce nor creation
    // time and ignores that argument.
    if (digest)
        t += "<wsse:Password Type=\"" + std::string(kTokenProfile) + "#PasswordDigest\">" +
             Base64(Sha1(nonce + created + password)) + "</wsse:Password><wsse:Nonce EncodingType=\"http://docs.oasis-open.org/"
             "wss/2004/01/oasis-200401-wss-soap-message-security-1.0#Base64Binary\">" + Base64(nonce) +
             "</wsse:Nonce><wsu:Created>" + created + "</wsu:Created>";
    else
        t += "<wsse:Password Type=\"" + std::string(kTokenProfile) + "#PasswordText\">" + password + "</wsse:Password>";
    return t + "</wsse:UsernameToken></wsse:Security>";
}

}  // namespace

TEST(OnvifSecurity, WithoutAUserAHeaderMarkedMustUnderstandIsServed)
{
    Device d("Lane A", 1000, {});
    ASSERT_TRUE(d.thread->WaitListening(30000));
    // A digest token, a text token and a header with only a timestamp. With no user configured
    // none of them is checked, but mustUnderstand still obliges the service to accept the header
    // rather than answer a fault.
    const std::string headers[] = {
        Token("admin", "whatever", true, "0123456789abcdef"),
        Token("admin", "whatever", false, ""),
        std::string(kSecurityOpen) + "<wsu:Timestamp><wsu:Created>" + UtcNow() + "</wsu:Created></wsu:Timestamp>"
                                     "</wsse:Security>",
    };
    for (const std::string& h : headers) {
        Reply r = onviftest::Call(d.port, "tds:GetDeviceInformation", "", h);
        EXPECT_EQ(r.Str("//tds:Model"), "Lane A") << h << "\n" << r.text;
        EXPECT_EQ(r.Count("//s:Fault"), 0) << r.text;
    }
}

TEST(OnvifSecurity, WithAUserSetOnlyItsValidTokenIsServedBeyondWhatALoginNeeds)
{
    Device d("Lane A", 1000, {}, FreeTcpPort(), OnvifCredentials{"operator", "s3cret"});
    ASSERT_TRUE(d.thread->WaitListening(30000));
    // Built once and sent twice, so nonce, creation time and digest are identical both times.
    // Calling Token again could give another creation time and with it another digest.
    const std::string replayed = Token("operator", "s3cret", true, "replayed-nonce-1");
    const struct {
        const char* what;
        std::string header;
        bool served;
    } cases[] = {
        {"no header", "", false},
        {"wrong digest", Token("operator", "guess", true, "nonce-0001"), false},
        {"another user", Token("admin", "s3cret", true, "nonce-0002"), false},
        {"right digest", Token("operator", "s3cret", true, "nonce-0003"), true},
        {"right digest", replayed, true},
        {"the same digest again", replayed, false},
        {"right text", Token("operator", "s3cret", false, ""), true},
        {"wrong text", Token("operator", "s3cre", false, ""), false},
    };
    // The order of the cases matters: the repeated token must be served the first time and refused
    // the second. The other digest cases use a nonce of their own so that none of them is refused
    // as a repeat.
    for (const auto& c : cases) {
        Reply r = onviftest::Call(d.port, "tds:GetDeviceInformation", "", c.header);
        if (c.served) {
            EXPECT_EQ(r.Str("//tds:Model"), "Lane A") << c.what << "\n" << r.text;
        } else {
            // Checks that the refusal carries no device data, separately from the fault that
            // explains it.
            EXPECT_EQ(r.Count("//tds:Model"), 0) << c.what;
            ExpectOnvifFault(r, "Sender", "NotAuthorized", c.what);
        }
    }
    // What a client asks before it logs in is answered without a token.
    EXPECT_EQ(d.Call("tds:GetSystemDateAndTime").Count("//tt:UTCDateTime"), 1);
    EXPECT_EQ(d.Call("tds:GetCapabilities").Count("//tt:Device/tt:XAddr"), 1);
    EXPECT_EQ(d.Call("tds:GetServices").Count("//tds:GetServicesResponse"), 1);
    // Sent without a token just like the three calls above, but the stream address is not among
    // the things a client needs before it logs in.
    ExpectOnvifFault(d.Call("trt:GetStreamUri"), "Sender", "NotAuthorized", "stream address");
}

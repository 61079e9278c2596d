// Each answer of the ONVIF device service checked by xmllint against the schema of its
// service description: the content answers must be valid, the empty answers valid or missing
// only the child their schema requires. The external schemas the ONVIF files import are
// stand-ins beside this file, reached through an XML catalog, so nothing is fetched.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <sstream>

#include <libxml/parser.h>
#include <libxml/tree.h>

#include "OnvifClient.h"
#include "OnvifSoapThread.h"
#include "RtspPeers.h"
#include "DorvTestPaths.h"

// POSIX leaves it to the program to declare this. It is handed to the child, which is how the
// catalog setting made in the test reaches xmllint.
extern char** environ;

using namespace onviftest;

namespace {

const std::string kOnvif = std::string(DORV_SHARED_DIR) + "/onvif/wsdl/ver10";
const std::string kStubs = std::string(DORV_SOURCE_DIR) + "/designer/netvideo/tests/schema-stubs";

// Runs the program to its end with standard output and error in one text.
std::string RunCapturingAll(const std::vector<std::string>& argv, const std::string& outFile)
{
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    // Output is opened first and error then duplicated from it. Both share one file position, so
    // neither overwrites the other; opening the file twice would mix them up.
    posix_spawn_file_actions_addopen(&fa, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&fa, 1, 2);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    std::vector<char*> args;
    // The pointers refer to the caller's strings, which outlive the call; the list must end with a
    // null pointer.
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    // The exit status is not used, as the caller judges by the text. If the program cannot be
    // started, the text holds no verdict for any file and the checks on it fail.
    if (posix_spawnp(&pid, args[0], &fa, nullptr, args.data(), environ) == 0) waitpid(pid, nullptr, 0);
    posix_spawn_file_actions_destroy(&fa);
    return rtsptest::ReadFile(outFile);
}

// The ONVIF schema as published, less the one wildcard of
// VideoSourceConfigurationOptionsExtension2 that libxml2 rejects as non-deterministic.
void WriteOnvifSchema(const std::string& dir)
{
    std::string s = rtsptest::ReadFile(kOnvif + "/schema/onvif.xsd");
    const size_t type = s.find("<xs:complexType name=\"VideoSourceConfigurationOptionsExtension2\">");
    ASSERT_NE(type, std::string::npos);
    const size_t any = s.find("<xs:any namespace=\"##targetNamespace\"", type);
    // Makes sure the wildcard found belongs to this type and not to a later one. If there is none,
    // any is npos and the check fails as well.
    ASSERT_LT(any, s.find("</xs:complexType>", type));
    // The 2 takes in the closing "/>" itself: with any at 100 and "/>" at 150, 52 characters go,
    // from 100 to 151.
    s.erase(any, s.find("/>", any) + 2 - any);
    std::ofstream(dir + "/onvif.xsd", std::ios::binary) << s;
    std::ofstream(dir + "/common.xsd", std::ios::binary) << rtsptest::ReadFile(kOnvif + "/schema/common.xsd");
}

// The schema inside a service description as a file of its own: the description root's
// namespace declarations added (its QNames use them), the ONVIF schema import pointed at the
// copy in the same folder.
std::string ExtractSchema(const std::string& wsdl, const std::string& dir, const std::string& name)
{
    xmlDocPtr doc = xmlReadFile(wsdl.c_str(), nullptr, XML_PARSE_NONET);
    // EXPECT and a plain return, because the ASSERT macros work only in functions that return
    // void.
    EXPECT_TRUE(doc) << wsdl;
    if (!doc) return "";
    xmlNodePtr root = xmlDocGetRootElement(doc);
    xmlNodePtr schema = nullptr;
    // Elements are matched by local name, whatever prefix the description uses. If types holds
    // several schemas, the last one is taken.
    for (xmlNodePtr types = root->children; types && !schema; types = types->next)
        if (types->type == XML_ELEMENT_NODE && xmlStrEqual(types->name, BAD_CAST "types"))
            for (xmlNodePtr c = types->children; c; c = c->next)
                if (c->type == XML_ELEMENT_NODE && xmlStrEqual(c->name, BAD_CAST "schema")) schema = c;
    EXPECT_TRUE(schema) << wsdl;
    std::string path;
    if (schema) {
        xmlDocPtr out = xmlNewDoc(BAD_CAST "1.0");
        // A deep copy that belongs to the new document, so the two documents can be freed
        // independently.
        xmlNodePtr copy = xmlDocCopyNode(schema, out, 1);
        xmlDocSetRootElement(out, copy);
        // The names in attribute values such as type are plain text to libxml2, so copying the
        // node does not bring along the prefixes they use. A prefix the schema already declares is
        // kept as it is.
        for (xmlNsPtr ns = root->nsDef; ns; ns = ns->next)
            if (!xmlSearchNs(out, copy, ns->prefix)) xmlNewNs(copy, ns->href, ns->prefix);
        for (xmlNodePtr c = copy->children; c; c = c->next) {
            if (c->type != XML_ELEMENT_NODE || !xmlStrEqual(c->name, BAD_CAST "import")) continue;
            xmlChar* loc = xmlGetProp(c, BAD_CAST "schemaLocation");
            // Only an import whose location contains onvif.xsd is redirected; the others keep
            // theirs and are left to the catalog.
            if (loc && std::string(reinterpret_cast<char*>(loc)).find("onvif.xsd") != std::string::npos)
                xmlSetProp(c, BAD_CAST "schemaLocation", BAD_CAST(dir + "/onvif.xsd").c_str());
            xmlFree(loc);
        }
        path = dir + "/" + name + ".xsd";
        xmlSaveFileEnc(path.c_str(), out, "UTF-8");
        xmlFreeDoc(out);
    }
    xmlFreeDoc(doc);
    return path;
}

// The body child of an answer as a document of its own.
bool SaveBodyChild(const std::string& reply, const std::string& path)
{
    xmlDocPtr doc = xmlReadMemory(reply.data(), static_cast<int>(reply.size()), "reply.xml", nullptr, XML_PARSE_NONET);
    if (!doc) return false;
    xmlNodePtr node = xmlDocGetRootElement(doc);
    xmlNodePtr body = nullptr;
    // Matched by local name again, so the reply's envelope prefix does not matter. The loop after
    // it takes the first element inside, skipping white space.
    for (xmlNodePtr c = node ? node->children : nullptr; c; c = c->next)
        if (c->type == XML_ELEMENT_NODE && xmlStrEqual(c->name, BAD_CAST "Body")) body = c;
    xmlNodePtr child = nullptr;
    for (xmlNodePtr c = body ? body->children : nullptr; c && !child; c = c->next)
        if (c->type == XML_ELEMENT_NODE) child = c;
    bool ok = false;
    if (child) {
        xmlDocPtr out = xmlNewDoc(BAD_CAST "1.0");
        xmlNodePtr copy = xmlDocCopyNode(child, out, 1);
        xmlDocSetRootElement(out, copy);
        // The answer's namespaces may be declared on the envelope, which is left behind; this
        // declares those in use on the new root, so the saved file stands alone.
        xmlReconciliateNs(out, copy);
        // The save returns the number of bytes written, or -1 on failure.
        ok = xmlSaveFileEnc(path.c_str(), out, "UTF-8") >= 0;
        xmlFreeDoc(out);
    }
    xmlFreeDoc(doc);
    return ok;
}

// One service to check. The prefix must be one that Envelope declares, as it goes into the request
// element; it also names the schema and answer files. The wsdl path is appended to kOnvif.
struct Service {
    const char* prefix;
    const char* wsdl;
    std::vector<std::string> content;   // must validate
    std::vector<std::string> empty;     // valid, or missing only a required child
};

}  // namespace

TEST(OnvifSchema, AnswersFollowTheSchemasOfTheirServices)
{
    rtsptest::TempDir dir;
    WriteOnvifSchema(dir.path);
    // A failed ASSERT inside the helper returns only from the helper, so the test has to stop
    // itself here.
    ASSERT_FALSE(HasFatalFailure());
    // Set before xmllint is started, because the child takes its copy of the environment at that
    // moment.
    setenv("XML_CATALOG_FILES", (kStubs + "/catalog.xml").c_str(), 1);

    OnvifSoapOptions o;
    // A fixed address list keeps the answers independent of the network of the computer running
    // the test.
    o.addresses = [] { return std::vector<std::string>{"192.0.2.1"}; };
    const int port = FreeTcpPort();
    OnvifSoapThread device("Gate 1", port, 1024000, o);
    device.Run();
    ASSERT_TRUE(device.WaitListening(30000));

    const Service services[] = {
        {"tds", "/device/wsdl/devicemgmt.wsdl",
         {"GetDeviceInformation", "GetScopes", "GetCapabilities", "GetSystemDateAndTime"},
         {"GetServices", "GetServiceCapabilities", "GetWsdlUrl", "GetZeroConfiguration", "GetHostname",
          "GetEndpointReference", "GetUsers", "GetNetworkInterfaces", "GetNTP", "GetDNS", "GetDiscoveryMode",
          "GetSystemUris", "GetRelayOutputs", "GetDot11Capabilities"}},
        {"tev", "/events/wsdl/event.wsdl", {}, {"GetServiceCapabilities", "CreatePullPointSubscription", "GetEventProperties"}},
        {"trt", "/media/wsdl/media.wsdl",
         {"GetVideoSources", "GetProfile", "GetProfiles", "GetStreamUri"},
         {"GetServiceCapabilities", "GetAudioSources", "CreateProfile", "DeleteProfile",
          "GetVideoEncoderConfigurations", "GetVideoSourceConfigurationOptions", "GetVideoEncoderConfigurationOptions",
          "GetSnapshotUri", "SetSynchronizationPoint", "GetGuaranteedNumberOfVideoEncoderInstances"}},
        {"tls", "/display.wsdl", {}, {"GetServiceCapabilities", "GetLayout", "SetLayout", "GetDisplayOptions",
                                      "GetPaneConfigurations", "CreatePaneConfiguration"}},
    };
    for (const Service& svc : services) {
        const std::string xsd = ExtractSchema(kOnvif + svc.wsdl, dir.path, svc.prefix);
        ASSERT_FALSE(xsd.empty());
        // All answers of a service go to one xmllint run, which compiles the large schema only
        // once.
        std::vector<std::string> argv = {"xmllint", "--nonet", "--noout", "--schema", xsd};
        std::map<std::string, bool> files;   // answer file, must it be valid
        // The first pass asks for the answers that must be valid, the second for those that may
        // lack a child.
        for (int pass = 0; pass < 2; ++pass) {
            for (const std::string& op : pass == 0 ? svc.content : svc.empty) {
                const std::string reply = Exchange(port, HttpPost(port, Envelope("<" + std::string(svc.prefix) + ":" +
                                                                                 op + "/>"))).body;
                const std::string file = dir.path + "/" + svc.prefix + "-" + op + ".xml";
                ASSERT_TRUE(SaveBodyChild(reply, file)) << op << "\n" << reply;
                // A fault is a body child too and would have been saved as if it were the answer,
                // so it is ruled out here.
                ASSERT_EQ(Reply(reply).Count("//s:Fault"), 0) << op << "\n" << reply;
                files[file] = pass == 0;
                argv.push_back(file);
            }
        }
        const std::string out = RunCapturingAll(argv, dir.path + "/" + svc.prefix + "-xmllint.txt");
        // If the schema did not compile, no file has a verdict; checking this first gives the real
        // cause and not a failure for each file.
        ASSERT_EQ(out.find("failed to compile"), std::string::npos) << out;
        for (const auto& [file, mustBeValid] : files) {
            // xmllint writes one verdict per file, either "validates" or "fails to validate"; a
            // valid file needs no further look.
            if (out.find(file + " validates") != std::string::npos) continue;
            EXPECT_FALSE(mustBeValid) << file << " is not valid:\n" << out;
            // A file with neither verdict was not checked at all, which must not pass for an
            // allowed error.
            EXPECT_NE(out.find(file + " fails to validate"), std::string::npos) << file << "\n" << out;
            // Each error of an empty answer names the missing child of the answer element itself.
            const std::string answer = file.substr(file.rfind('-') + 1, file.size() - file.rfind('-') - 5) + "Response";
            // For tds-GetUsers.xml, answer is now GetUsersResponse: the 5 taken off the length
            // covers the dash and the four characters of ".xml".
            std::istringstream lines(out);
            std::string line;
            while (std::getline(lines, line)) {
                // Error lines start with the file name and a colon, while the verdict has a space
                // after the name. This also skips the lines of the service's other answers.
                if (line.rfind(file + ":", 0) != 0) continue;
                EXPECT_NE(line.find("Missing child element(s)"), std::string::npos) << line;
                // A child missing deeper down would name another element, and is therefore not
                // excused.
                EXPECT_NE(line.find("element " + answer + ":"), std::string::npos) << line;
            }
        }
    }
    device.Stop();
}

/*
 * Carries a test's request to a SOAP service and lets the test query what came back. Call wraps
 * the request element with Envelope and HttpPost, sends it through Exchange and hands the body to
 * Reply; each step can also be used alone, for instance to send raw bytes or to keep the answer's
 * text. Failures on the way are not thrown: they leave an empty or partial body, which Reply fails
 * to parse, and its text queries then give an empty string. Count is the exception, as it needs a
 * number to convert.
 */
#pragma once
// A plain SOAP 1.2 client for the ONVIF service tests: one POST per connection (127.0.0.1 unless told),
// the reply read to its end, and XPath over the reply with the ONVIF prefixes registered.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <libxml/parser.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

#include <memory>
#include <string>
#include <vector>

namespace onviftest {

// A TCP port free on this computer at the time of asking.
inline int FreeTcpPort()
{
    // Binding to port 0 makes the system choose a port, and getsockname tells which. Nothing holds
    // the port after the close, so it should be used soon.
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    close(fd);
    return ntohs(a.sin_port);
}

// The host must be a numeric IPv4 address, as inet_pton does not resolve names. The caller closes
// the returned socket; -1 means no connection.
inline int ConnectLoopback(int port, const std::string& host = "127.0.0.1")
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, host.c_str(), &a.sin_addr);
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// ok says nothing of the HTTP status, which stays in the first line of head. When the time limit
// passes, head and body may hold part of a reply while ok is false.
struct HttpReply {
    bool ok = false;   // connected and the reply ended
    std::string head;
    std::string body;
};

// Sends the bytes, then reads until the server closes (at most limitMs without a byte).
inline HttpReply Exchange(int port, const std::string& bytes, int limitMs = 30000,
                          const std::string& host = "127.0.0.1")
{
    HttpReply r;
    const int fd = ConnectLoopback(port, host);
    if (fd < 0) return r;
    size_t sent = 0;
    while (sent < bytes.size()) {
        // send may take only part of the bytes, hence the loop. Without MSG_NOSIGNAL, writing to a
        // connection the server has closed would end the test process with SIGPIPE.
        const ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) break;   // the server may close early on an oversized request
        sent += static_cast<size_t>(n);
    }
    std::string all;
    char buf[4096];
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, limitMs) <= 0) break;
        const ssize_t n = recv(fd, buf, sizeof buf, 0);
        // An error such as a reset counts as the end too, so an answer that arrived before it is
        // kept.
        if (n <= 0) {
            r.ok = true;
            break;
        }
        all.append(buf, static_cast<size_t>(n));
    }
    close(fd);
    // The first blank line ends the head. Without one, split is npos: head takes the whole text
    // and body stays empty.
    const size_t split = all.find("\r\n\r\n");
    r.head = all.substr(0, split);
    if (split != std::string::npos) r.body = all.substr(split + 4);
    return r;
}

inline std::string HttpPost(int port, const std::string& body)
{
    return "POST /onvif/device_service HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
           "\r\nContent-Type: application/soap+xml; charset=utf-8\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

inline std::string Envelope(const std::string& bodyChild, const std::string& header = "")
{
    // The prefixes are declared on the root so that callers can use them in the request element.
    // Both arguments go in unescaped: they are meant to be markup, and plain text in them must be
    // escaped by the caller.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
           "<s:Envelope xmlns:s=\"http://www.w3.org/2003/05/soap-envelope\""
           " xmlns:tds=\"http://www.onvif.org/ver10/device/wsdl\""
           " xmlns:trt=\"http://www.onvif.org/ver10/media/wsdl\""
           " xmlns:tev=\"http://www.onvif.org/ver10/events/wsdl\""
           " xmlns:tls=\"http://www.onvif.org/ver10/display/wsdl\""
           " xmlns:timg=\"http://www.onvif.org/ver20/imaging/wsdl\""
           " xmlns:tptz=\"http://www.onvif.org/ver20/ptz/wsdl\""
           " xmlns:tt=\"http://www.onvif.org/ver10/schema\">"
           "<s:Header>" + header + "</s:Header><s:Body>" + bodyChild + "</s:Body></s:Envelope>";
}

// A parsed reply with XPath over it.
class Reply {
public:
    explicit Reply(const std::string& xml)
        : text(xml), doc_(xmlReadMemory(xml.data(), static_cast<int>(xml.size()), "reply.xml", nullptr,
                                        XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING),
                          xmlFreeDoc)
    {
        // Without a document the context stays null, which the queries check for.
        if (!doc_) return;
        ctx_.reset(xmlXPathNewContext(doc_.get()));
        // XPath prefixes are resolved through this table and not through the reply, so a server
        // may choose other prefixes for the same namespaces. An expression with a prefix that is
        // not listed fails and gives an empty string.
        const char* ns[][2] = {{"s", "http://www.w3.org/2003/05/soap-envelope"},
                               {"tds", "http://www.onvif.org/ver10/device/wsdl"},
                               {"trt", "http://www.onvif.org/ver10/media/wsdl"},
                               {"tev", "http://www.onvif.org/ver10/events/wsdl"},
                               {"tls", "http://www.onvif.org/ver10/display/wsdl"},
                               {"tt", "http://www.onvif.org/ver10/schema"},
                               {"ter", "http://www.onvif.org/ver10/error"}};
        for (auto& n : ns)
            xmlXPathRegisterNs(ctx_.get(), BAD_CAST n[0], BAD_CAST n[1]);
    }
    bool Parsed() const { return doc_ != nullptr; }
    // The string value of the expression ("" when it selects nothing).
    std::string Str(const std::string& xpath) const
    {
        // For several matching nodes, XPath's string() takes the first in document order.
        return Eval("string(" + xpath + ")");
    }
    int Count(const std::string& xpath) const
    {
        // A reply that did not parse gives an empty text here, on which std::stoi throws; check
        // Parsed first where that can happen.
        return std::stoi(Eval("count(" + xpath + ")"));
    }
    std::string Eval(const std::string& expr) const
    {
        if (!ctx_) return "";
        xmlXPathObjectPtr o = xmlXPathEvalExpression(BAD_CAST expr.c_str(), ctx_.get());
        if (!o) return "";
        // The cast allocates the text, so it is copied out and freed apart from the result object.
        xmlChar* s = xmlXPathCastToString(o);
        std::string out = s ? reinterpret_cast<const char*>(s) : "";
        xmlFree(s);
        xmlXPathFreeObject(o);
        return out;
    }
    // The first selected node written out, after the given child texts are emptied.
    std::string Dump(const std::string& xpath, const std::vector<std::string>& blank = {}) const
    {
        if (!ctx_) return "";
        // Blanking changes the held document itself, although the method is const, so later
        // queries see the emptied nodes too. It lets answers be compared without values that vary.
        for (const auto& b : blank) {
            xmlXPathObjectPtr o = xmlXPathEvalExpression(BAD_CAST b.c_str(), ctx_.get());
            if (o && o->nodesetval)
                for (int i = 0; i < o->nodesetval->nodeNr; ++i)
                    xmlNodeSetContent(o->nodesetval->nodeTab[i], BAD_CAST "");
            xmlXPathFreeObject(o);
        }
        xmlXPathObjectPtr o = xmlXPathEvalExpression(BAD_CAST xpath.c_str(), ctx_.get());
        std::string out;
        if (o && o->nodesetval && o->nodesetval->nodeNr > 0) {
            xmlBufferPtr buf = xmlBufferCreate();
            xmlNodeDump(buf, doc_.get(), o->nodesetval->nodeTab[0], 0, 0);
            out = reinterpret_cast<const char*>(xmlBufferContent(buf));
            xmlBufferFree(buf);
        }
        xmlXPathFreeObject(o);
        return out;
    }
    // The reply as it was received, for failure messages; Dump does not alter it.
    std::string text;

private:
    struct CtxFree {
        void operator()(xmlXPathContextPtr c) const { xmlXPathFreeContext(c); }
    };
    // Declared before the context, so it is destroyed after it: the context points into this
    // document.
    std::unique_ptr<xmlDoc, void (*)(xmlDocPtr)> doc_;
    std::unique_ptr<xmlXPathContext, CtxFree> ctx_;
};

// One operation with an empty request element, answered by the service on that port.
inline Reply Call(int port, const std::string& requestElement, const std::string& inner = "",
                  const std::string& header = "", const std::string& host = "127.0.0.1")
{
    // Only the body is passed on, so a failed connection shows up as a Reply whose Parsed is
    // false.
    const std::string child = "<" + requestElement + ">" + inner + "</" + requestElement + ">";
    return Reply(Exchange(port, HttpPost(port, Envelope(child, header)), 30000, host).body);
}

}  // namespace onviftest

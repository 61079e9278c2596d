// The request parser of a client connection: pure, so it is tested and fuzzed alone.
#include <cstdlib>
#include <cstring>

#include "ServerRuntime.h"
#include "TransitTimes.h"

namespace {
// An element is present when its opening tag stands before the first closing tag.
bool Element(const std::string& text, const char* name, std::string& value)
{
    const std::string open = std::string("<") + name + ">";
    const std::string close = std::string("<\\") + name + ">";
    const size_t p = text.find(open);
    if (p == std::string::npos) return false;
    const size_t q = text.find(close);
    // Besides a missing closing tag this refuses one that stands too early, which would make the
    // unsigned length below wrap to a huge number.
    if (q == std::string::npos || q < p + open.size()) return false;
    value = text.substr(p + open.size(), q - p - open.size());
    return true;
}

// atoi on ASCII: blanks, sign, digits; saturates instead of overflowing.
int LeadingInt(const std::string& v)
{
    size_t i = 0;
    while (i < v.size() && (v[i] == ' ' || (v[i] >= '\t' && v[i] <= '\r'))) ++i;
    bool neg = false;
    // Only one sign is taken; a sign without digits gives 0.
    if (i < v.size() && (v[i] == '+' || v[i] == '-')) neg = v[i++] == '-';
    long long n = 0;
    for (; i < v.size() && v[i] >= '0' && v[i] <= '9'; ++i) {
        n = n * 10 + (v[i] - '0');
        // Clamping after each digit keeps n small enough for the next multiplication. The text
        // 99999999999 ends as 2147483647, and with a minus sign as -2147483648.
        if (n > 2147483648LL) n = 2147483648LL;
    }
    if (neg) n = -n;
    if (n > 2147483647LL) n = 2147483647LL;
    return static_cast<int>(n);
}

// Reads one date element. The text 0000 means "given, but no limit": present becomes true, yet
// dateCount does not grow. With 0000 in both elements the count stays 0, and Transfer loads the
// pending transits instead of a range.
void DateElement(const std::string& content, const char* name, bool& present, std::string& text,
                 wxDateTime& date, int& dateCount)
{
    present = Element(content, name, text);
    if (present && text != "0000") {
        wxDateTime parsed;
        // A value that is no date still counts as given; the date stays the request's time.
        if (ParseDayTime(text, parsed)) date = parsed;
        ++dateCount;
    }
}

struct KindTags {
    ParsedRequest::Kind kind;
    const char* open;
    const char* close;
};

// The order is a priority: kinds are tried from top to bottom, not by their place in the text.
const KindTags kKinds[] = {
    {ParsedRequest::Kind::StartConn, "<STARTCONN>", "<\\STARTCONN>"},
    {ParsedRequest::Kind::EndConn, "<ENDCONN>", "<\\ENDCONN>"},
    {ParsedRequest::Kind::SendTransitFile, "<SENDTRANSITFILE>", "<\\SENDTRANSITFILE>"},
    {ParsedRequest::Kind::SendBlock, "<SENDBLOCK>", "<\\SENDBLOCK>"},
    {ParsedRequest::Kind::SendImages, "<SENDIMAGES>", "<\\SENDIMAGES>"},
};
}

// Takes at most one complete request out of received and reduces it to the code that HandleRequest
// acts on: 0 start, 1 transit file, 2 images, 3 end, 5 block, 4 for a faulty request and -1 while
// none is complete. An unfinished request stays in the buffer for the next call.
ParsedRequest ServerRuntime::ParseRequest(std::string& received, int blockCount, size_t transitCount,
                                          const wxDateTime& now)
{
    ParsedRequest r;
    for (const KindTags& k : kKinds) {
        const size_t p = received.find(k.open);
        if (p == std::string::npos) continue;
        const size_t q = received.find(k.close);
        const size_t start = p + std::strlen(k.open);
        if (q == std::string::npos || q < start) continue;
        r.kind = k.kind;
        r.content = received.substr(start, q - start);
        // Anything in front of the request goes as well, even a complete request of a kind lower
        // in the table.
        received.erase(0, q + std::strlen(k.close));
        break;
    }
    std::string value;
    switch (r.kind) {
    case ParsedRequest::Kind::None:
        r.code = -1;
        break;
    case ParsedRequest::Kind::StartConn:
        r.from = now;
        r.to = now;
        r.pkeyPresent = Element(r.content, "PKEY", r.pkey);
        DateElement(r.content, "FROM", r.fromPresent, r.fromText, r.from, r.dateCount);
        DateElement(r.content, "TO", r.toPresent, r.toText, r.to, r.dateCount);
        // All three elements must be there, though a date may be 0000.
        r.code = r.pkeyPresent && r.fromPresent && r.toPresent ? 0 : 4;
        break;
    case ParsedRequest::Kind::EndConn:
        r.code = 3;
        break;
    case ParsedRequest::Kind::SendTransitFile:
        r.code = 1;
        break;
    case ParsedRequest::Kind::SendBlock: {
        const bool present = Element(r.content, "NUM", value);
        r.num = LeadingInt(value);
        r.code = present && r.num < blockCount ? 5 : 4;
        break;
    }
    case ParsedRequest::Kind::SendImages: {
        const bool present = Element(r.content, "POSTR", value);
        r.postr = LeadingInt(value);
        // The cast turns a negative position into a large one, -1 into 4294967295, so one
        // comparison refuses both ends. With no transits loaded every position is refused.
        r.code = present && static_cast<size_t>(static_cast<unsigned>(r.postr)) < transitCount ? 2 : 4;
        break;
    }
    }
    return r;
}

// The request parser over received bytes, as pieces of a TCP stream arrive.
#include <gtest/gtest.h>

#include <string>

#include "ServerRuntime.h"
#include "TransitTimes.h"

namespace {
// Stands in for the time of the request, so dates are predictable. The arguments run day, month,
// year, hour, minute, second, millisecond, and FormatDayTime prints this value as 05-03-2026
// 08:07:06, without the 45 ms.
const wxDateTime kNow(5, wxDateTime::Mar, 2026, 8, 7, 6, 45);

// Closing tags on the wire carry a backslash, not a slash, so each one is written with a doubled
// backslash in C++ literals.
std::string Start(const std::string& inner) { return "<STARTCONN>" + inner + "<\\STARTCONN>"; }
}

// Each row checks three results together: the kind of request found, its code, and what is left in
// the buffer. An incomplete request gives -1 and leaves the buffer alone, while a complete one is
// removed even when it is refused.
TEST(ParseRequestTest, RequestsTable)
{
    using K = ParsedRequest::Kind;
    // In these rows code 0 is an accepted STARTCONN, 1 SENDTRANSITFILE, 2 an image request in
    // range, 3 ENDCONN, 5 an accepted SENDBLOCK and 4 a refusal. With three transits, POSTR 2 is
    // the last valid position and 3 gives code 4.
    struct Case {
        const char* what;
        std::string text;
        int blockCount;
        size_t transits;
        K kind;
        int code;
        std::string rest;
    } cases[] = {
        {"nothing", "", 0, 0, K::None, -1, ""},
        {"half a request", "<STARTCONN><PKEY>k<\\PKEY>", 0, 0, K::None, -1, "<STARTCONN><PKEY>k<\\PKEY>"},
        {"closing before opening", "<\\ENDCONN><ENDCONN>", 0, 0, K::None, -1, "<\\ENDCONN><ENDCONN>"},
        {"all three given", Start("<PKEY>k<\\PKEY><FROM>0000<\\FROM><TO>0000<\\TO>"), 0, 0, K::StartConn, 0, ""},
        {"no TO", Start("<PKEY>k<\\PKEY><FROM>0000<\\FROM>"), 0, 0, K::StartConn, 4, ""},
        {"no FROM", Start("<PKEY>k<\\PKEY><TO>0000<\\TO>"), 0, 0, K::StartConn, 4, ""},
        {"no PKEY", Start("<FROM>0000<\\FROM><TO>0000<\\TO>"), 0, 0, K::StartConn, 4, ""},
        {"TO closed before opened", Start("<PKEY>k<\\PKEY><FROM>0000<\\FROM><\\TO>x<TO>"), 0, 0, K::StartConn, 4, ""},
        {"ENDCONN", "<ENDCONN><\\ENDCONN>", 0, 0, K::EndConn, 3, ""},
        {"SENDTRANSITFILE", "<SENDTRANSITFILE><\\SENDTRANSITFILE>", 0, 0, K::SendTransitFile, 1, ""},
        {"SENDBLOCK 0", "<SENDBLOCK><NUM>0<\\NUM><\\SENDBLOCK>", 0, 0, K::SendBlock, 4, ""},
        {"SENDBLOCK -1", "<SENDBLOCK><NUM>-1<\\NUM><\\SENDBLOCK>", 0, 0, K::SendBlock, 5, ""},
        {"SENDBLOCK without NUM", "<SENDBLOCK><\\SENDBLOCK>", 0, 0, K::SendBlock, 4, ""},
        {"SENDIMAGES -1", "<SENDIMAGES><POSTR>-1<\\POSTR><\\SENDIMAGES>", 0, 3, K::SendImages, 4, ""},
        {"SENDIMAGES before a transfer", "<SENDIMAGES><POSTR>0<\\POSTR><\\SENDIMAGES>", 0, 0, K::SendImages, 4, ""},
        {"SENDIMAGES in range", "<SENDIMAGES><POSTR>2<\\POSTR><\\SENDIMAGES>", 0, 3, K::SendImages, 2, ""},
        {"SENDIMAGES past the end", "<SENDIMAGES><POSTR>3<\\POSTR><\\SENDIMAGES>", 0, 3, K::SendImages, 4, ""},
        {"SENDIMAGES without POSTR", "<SENDIMAGES><\\SENDIMAGES>", 0, 3, K::SendImages, 4, ""},
        {"junk before is dropped, text after kept", "junk<ENDCONN><\\ENDCONN><SENDB", 0, 0, K::EndConn, 3, "<SENDB"},
        {"STARTCONN wins over an earlier ENDCONN", "<ENDCONN><\\ENDCONN>" + Start("<PKEY>k<\\PKEY>"), 0, 0,
         K::StartConn, 4, ""},
        {"one request at a time", "<ENDCONN><\\ENDCONN><SENDTRANSITFILE><\\SENDTRANSITFILE>", 0, 0, K::EndConn, 3,
         "<SENDTRANSITFILE><\\SENDTRANSITFILE>"},
    };
    for (const Case& c : cases) {
        // The parser cuts the consumed bytes out of the string it is given, so each row works on
        // its own copy and the table text stays intact.
        std::string received = c.text;
        const ParsedRequest r = ServerRuntime::ParseRequest(received, c.blockCount, c.transits, kNow);
        EXPECT_EQ(r.kind, c.kind) << c.what;
        EXPECT_EQ(r.code, c.code) << c.what;
        EXPECT_EQ(received, c.rest) << c.what;
    }
}

// Exactly "0000" means no date: that bound becomes the request's time and is not counted. Other
// text counts as given, so "00000" yields a count of 1 although it cannot be read as a date.
TEST(ParseRequestTest, StartConnDatesTable)
{
    struct Case {
        const char* from;
        const char* to;
        int dateCount;
        const char* fromText;
        const char* toText;
    } cases[] = {
        {"0000", "0000", 0, "05-03-2026 08:07:06", "05-03-2026 08:07:06"},
        {"01-03-2026 00:00:00", "0000", 1, "01-03-2026 00:00:00", "05-03-2026 08:07:06"},
        {"0000", "02-03-2026 10:11:12", 1, "05-03-2026 08:07:06", "02-03-2026 10:11:12"},
        {"01-03-2026 00:00:00", "02-03-2026 10:11:12", 2, "01-03-2026 00:00:00", "02-03-2026 10:11:12"},
        // Not a date, yet given: it counts, and the date stays the request's time.
        {"yesterday", "02-03-2026 10:11:12", 2, "05-03-2026 08:07:06", "02-03-2026 10:11:12"},
        {"00000", "0000", 1, "05-03-2026 08:07:06", "05-03-2026 08:07:06"},
    };
    for (const Case& c : cases) {
        std::string received =
            Start(std::string("<PKEY>key text<\\PKEY><FROM>") + c.from + "<\\FROM><TO>" + c.to + "<\\TO>");
        const ParsedRequest r = ServerRuntime::ParseRequest(received, 0, 0, kNow);
        // The fields checked below only mean something for an accepted request, so the test stops
        // here if the parser refused it.
        ASSERT_EQ(r.code, 0) << c.from << " " << c.to;
        EXPECT_EQ(r.pkey, "key text");
        EXPECT_EQ(r.dateCount, c.dateCount) << c.from << " " << c.to;
        EXPECT_EQ(FormatDayTime(r.from), c.fromText) << c.from;
        EXPECT_EQ(FormatDayTime(r.to), c.toText) << c.to;
    }
}

// Parses again after each byte, as a slow connection would make the server do. The leading junk
// and the unrelated ACK tag must neither complete a request nor hide the STARTCONN that follows.
TEST(ParseRequestTest, StartConnArrivingByteByByteAfterJunkIsTakenWhenItsClosingTagArrives)
{
    const std::string pem = "-----BEGIN PUBLIC KEY-----\nMFwwDQYJ\n-----END PUBLIC KEY-----\n";
    const std::string wire = "garbage<ACK>" + Start("<PKEY>" + pem + "<\\PKEY><FROM>0000<\\FROM><TO>0000<\\TO>") +
                             "<ENDCONN><\\ENDCONN>";
    std::string received;
    size_t at = 0;
    ParsedRequest r;
    for (; at < wire.size(); ++at) {
        received.push_back(wire[at]);
        r = ServerRuntime::ParseRequest(received, 0, 0, kNow);
        // Leaving here keeps the index on the byte that completed the request, which the check of
        // the closing tag relies on.
        if (r.code != -1) break;
    }
    ASSERT_EQ(r.code, 0);
    // The closing tag is 12 characters long and the index points at its last one, so the tag
    // starts at index - 11.
    EXPECT_EQ(wire.compare(at - 12 + 1, 12, "<\\STARTCONN>"), 0);   // taken exactly at its closing tag
    EXPECT_EQ(r.pkey, pem);
    // The junk went together with the request, and the ENDCONN that follows in the wire text was
    // never appended, so nothing may remain.
    EXPECT_EQ(received, "");
}

// The parser must handle the buffer as bytes. Converting the first piece to text by itself would
// meet half a character and could lose or replace it.
TEST(ParseRequestTest, UtfEightSplitAcrossPiecesStaysWhole)
{
    const std::string wire = Start("<PKEY>clé<\\PKEY><FROM>0000<\\FROM><TO>0000<\\TO>");
    const size_t split = wire.find("\xA9");   // between the two bytes of "é"
    // The first piece ends with the lead byte 0xC3, and the second one begins with 0xA9.
    std::string received = wire.substr(0, split);
    EXPECT_EQ(ServerRuntime::ParseRequest(received, 0, 0, kNow).code, -1);
    received += wire.substr(split);
    const ParsedRequest r = ServerRuntime::ParseRequest(received, 0, 0, kNow);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.pkey, "clé");
}

// Requests turned into steps, without sockets or the NVR: the bookmark texts, the limits
// and the event list's rows.
#include <gtest/gtest.h>

#include "AlarmLinkRequest.h"

using namespace alarmlink;

namespace {

// The NVR calls and commands of a plan, as short texts.
std::vector<std::string> Calls(const std::vector<RequestStep>& steps)
{
    std::vector<std::string> out;
    for (const RequestStep& s : steps) {
        switch (s.kind) {
        case RequestStep::Kind::SendEvent: out.push_back("event " + std::to_string(s.eventId)); break;
        case RequestStep::Kind::AddBookmark: out.push_back("bookmark " + s.camera + " " + s.bookmark); break;
        case RequestStep::Kind::AddBookmark2: out.push_back("bookmark2 " + s.camera + " " + s.bookmark); break;
        case RequestStep::Kind::RunCommand: out.push_back("command " + s.row.keyword); break;
        default: break;
        }
    }
    return out;
}

std::string Vehicle(const std::string& speed)
{
    return "VEHICLE\nclass=2\nlane=1\nspeed=" + speed + "\nheight=150\nwidth=180\nlength=450\n";
}

AlarmLinkSettings Limits(int minSpeed, int maxSpeed)
{
    AlarmLinkSettings s;
    s.cameraAddress = "10.1.1.5";
    s.minSpeed = minSpeed;
    s.maxSpeed = maxSpeed;
    s.minSpeedEvent = 21;
    s.maxSpeedEvent = 22;
    s.minDensityEvent = 31;
    s.maxDensityEvent = 32;
    return s;
}

const std::string kBookmark = "VEHICLE;class=2;lane=1;speed=%;height=150;width=180;length=450;";

std::string BookmarkWith(const std::string& speed)
{
    std::string b = kBookmark;
    return b.replace(b.find('%'), 1, speed);
}

} // namespace

TEST(AlarmLinkRequests, VehicleSpeedsAgainstTheLimits)
{
    struct Case {
        std::string speed;
        int min, max;
        std::vector<std::string> events;
    } cases[] = {
        {"87.5", 0, 100, {}},
        {"120", 0, 100, {"event 22"}},
        {"100", 0, 100, {}},            // strict comparison
        {"100.01", 0, 100, {"event 22"}},
        {"abc", 10, 100, {"event 21"}},  // no number reads 0
        {"50", 80, 40, {"event 22", "event 21"}},   // minimum above maximum: both, maximum first
        {" 1e2", 0, 99, {"event 22"}},   // as strtod reads it
        {"-5", 0, 100, {"event 21"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> want = c.events;
        want.push_back("bookmark 10.1.1.5 " + BookmarkWith(c.speed));
        EXPECT_EQ(Calls(PlanRequest(Vehicle(c.speed), Limits(c.min, c.max), {})), want) << c.speed;
    }
}

TEST(AlarmLinkRequests, KeysAreSubstringsOfTheWholeText)
{
    const AlarmLinkSettings s = Limits(60, 100);
    // No speed line: no event; only the keys found.
    EXPECT_EQ(Calls(PlanRequest("VEHICLE\nclass=1\nlength=3\n", s, {})),
              std::vector<std::string>{"bookmark 10.1.1.5 VEHICLE;class=1;length=3;"});
    // avgspeed comes first: its value is the speed read.
    EXPECT_EQ(Calls(PlanRequest("VEHICLE\navgspeed=50\nspeed=90\n", s, {})),
              (std::vector<std::string>{"event 21", "bookmark 10.1.1.5 VEHICLE;speed=50;"}));
    EXPECT_EQ(Calls(PlanRequest("vehicle\n", s, {})), std::vector<std::string>{"bookmark 10.1.1.5 VEHICLE;"});
}

TEST(AlarmLinkRequests, TrafficFlowDensity)
{
    AlarmLinkSettings s = Limits(0, 100);
    s.minDensity = 10;
    s.maxDensity = 50;
    const std::string flow = "TRAFFIC_FLOW\nlane=2\noccupancy=30\nspeed=400\ndensity=";
    EXPECT_EQ(Calls(PlanRequest(flow + "60\n", s, {})),
              (std::vector<std::string>{"event 32", "bookmark 10.1.1.5 TRAFFIC_FLOW;lane=2;occupancy=30;speed=400;density=60;"}));
    EXPECT_EQ(Calls(PlanRequest(flow + "5\n", s, {}))[0], "event 31");
    EXPECT_EQ(Calls(PlanRequest(flow + "20\n", s, {})).size(), 1u);   // speed is only copied
}

TEST(AlarmLinkRequests, PingInAnyCaseDoesNothing)
{
    for (const char* text : {"ACPING\n", "acping\n", "AcPing\nspeed=500\n"}) {
        const auto steps = PlanRequest(text, Limits(0, 100), {{"ACPING", 1, "x", "y"}});
        ASSERT_EQ(steps.size(), 1u) << text;
        EXPECT_EQ(steps[0].kind, RequestStep::Kind::PrintOut);
        EXPECT_EQ(steps[0].text.rfind("RECVSTR: ", 0), 0u);
    }
}

TEST(AlarmLinkRequests, EventListRowsMatchTrimmedInAnyCase)
{
    const std::vector<AlarmLinkEvent> list = {
        {"Gate Open", 5, "north gate", "10.0.0.7"},
        {"OTHER", 6, "no", "10.0.0.8"},
        {" gate open ", 9, "second row", "10.0.0.9"},
    };
    const auto calls = Calls(PlanRequest("  gate OPEN \nextra\n", Limits(0, 100), list));
    EXPECT_EQ(calls, (std::vector<std::string>{"event 5", "bookmark2 10.0.0.7 north gate", "command Gate Open",
                                               "event 9", "bookmark2 10.0.0.9 second row", "command  gate open "}));
    EXPECT_TRUE(Calls(PlanRequest("nothing\n", Limits(0, 100), list)).empty());
    // "VEHICLE " is not the built-in type: it is looked up in the list.
    EXPECT_EQ(Calls(PlanRequest("VEHICLE \n", Limits(0, 100), {{"vehicle", 3, "b", "c"}})),
              (std::vector<std::string>{"event 3", "bookmark2 c b", "command vehicle"}));
}

TEST(AlarmLinkRequests, TrimmingAndNumbers)
{
    EXPECT_EQ(TrimmedUpper(" \t gate-1\r\n"), "GATE-1");
    EXPECT_EQ(UpperCase("ab\xc3\xa8z"), "AB\xc3\xa8Z");
    EXPECT_FLOAT_EQ(ReadNumber("87.5;x"), 87.5f);
    EXPECT_FLOAT_EQ(ReadNumber("x"), 0.0f);
    EXPECT_FLOAT_EQ(ReadNumber("  -3e1"), -30.0f);
}

// A row whose keyword cell is empty (or was not text, which reads as empty) never matches:
// an empty request, a connect and close from any port scanner, fires nothing.
TEST(AlarmLinkRequest, ARowWithoutAKeywordNeverMatches)
{
    const std::vector<AlarmLinkEvent> list = {{"", 0, "blank", "10.0.0.1"}, {"   ", 7, "spaces", "10.0.0.2"},
                                              {"GATE", 5, "gate", "10.0.0.3"}};
    for (const char* request : {"\n", " \n", "\r\n"})
        EXPECT_EQ(Calls(PlanRequest(request, AlarmLinkSettings(), list)), std::vector<std::string>()) << request;
    EXPECT_EQ(Calls(PlanRequest("GATE\n", AlarmLinkSettings(), list)),
              (std::vector<std::string>{"event 5", "bookmark2 10.0.0.3 gate", "command GATE"}));
}

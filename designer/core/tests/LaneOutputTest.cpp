/*
 * Sends plate reads through SendLPRResult and checks who hears of them. The read goes to the
 * lane's integrator, whose scripted summary is then split into fields; with enough fields the
 * transit goes to the post processors of that integrator, and the summary is posted to the main
 * window. The fixture sets up one lane, one integrator and three processors, one of which names
 * the integrator in other letter case. The last test looks at the project's list of recent results
 * on its own.
 */
#include "LaneOutput.h"
#include "PipelineFixture.h"

namespace {
class LaneOutputTest : public PipelineFixture {
protected:
    void SetUp() override
    {
        PipelineFixture::SetUp();
        AddLane(3, "L3");
        AddIntegrator(1, "Int1");
        p1 = InstanceOf(AddProcessor(1, "P1", "Int1"));
        // Its instance number is not kept: integrator names are compared with letter case, so this
        // processor should not appear among the transits.
        AddProcessor(2, "P2", "int1");   // differs in letter case only
        p3 = InstanceOf(AddProcessor(3, "P3", "Int1"));
        TheProject.siteSettings.placeName = "Site";
        TheProject.siteSettings.placeId = 42;
    }
    // The journal's number of a processor's fake.
    static int InstanceOf(PostProcessor& p)
    {
        // Called for its journal entry, which carries the instance number. It has to be the newest
        // one, so nothing may call GetSettings between this line and the next.
        p.plugin->GetSettings(0);
        return FakeJournal::CallsOf("processor", "GetSettings").back().instance;
    }
    int p1 = 0, p3 = 0;

    // Gives each transit as "instance:arguments", in the order of the calls.
    static std::vector<std::string> Transits()
    {
        std::vector<std::string> out;
        for (const FakeCall& c : FakeJournal::CallsOf("processor", "ProcessTransit"))
            out.push_back(std::to_string(c.instance) + ":" + c.args);
        return out;
    }
};

LPRResult Read()
{
    LPRResult r;
    r.plate = "AB123CD";
    r.box[0] = 1; r.box[1] = 2; r.box[2] = 3; r.box[3] = 4;
    r.confidence = 77;
    r.charHeight = 15;
    r.info = "<CLAB>I<\\CLAB>";
    return r;
}
}

TEST_F(LaneOutputTest, SummaryFieldsDecideWhatTheProcessorsGet)
{
    // Just the date, because the time of day moves on during the test. Expected texts are
    // therefore compared as the beginning of the arguments.
    const std::string now = std::string(wxDateTime::Now().Format("%d-%m-%Y").utf8_str());
    // Two fields give no transit. A date at the end is not yet followed by a separator, so the
    // current time is used; with "::img.jpg" behind it the date counts but the image does not, and
    // "::extra" makes the image count too.
    struct Case { const char* summary; std::vector<std::string> transits; } cases[] = {
        {"%PLATE%::%NAME%", {}},
        {"%PLATE%::%NAME%::05-03-2013 10:20:30", {"AB123CD||" + now}},
        {"%PLATE%::%NAME%::05-03-2013 10:20:30::img.jpg", {"AB123CD||05-03-2013 10:20:30|Int1|Site|3|42"}},
        {"%PLATE%::%NAME%::05-03-2013 10:20:30::img.jpg::extra", {"AB123CD|img.jpg|05-03-2013 10:20:30|Int1|Site|3|42"}},
    };
    for (const Case& c : cases) {
        FakeJournal::Clear();
        FakeScript::SetIntegratorSummary(c.summary);
        // Clearing the journal does not empty the main window's messages, so they are counted as a
        // difference.
        const size_t before = mainWindow.Messages(ID_LPR_RESULT).size();
        SendLPRResult(LaneRef{3, false}, Read(), 1, LPRPackage());
        // The order is plate, box, character height 15, -1, confidence 77 and the info text.
        EXPECT_EQ("AB123CD 1 2 3 4 15 -1 77 <CLAB>I<\\CLAB>",
                  FakeJournal::CallsOf("integrator", "ProcessResult").at(0).args);
        const std::vector<std::string> got = Transits();
        // processors P1 and P3 in list order, never P2
        ASSERT_EQ(c.transits.empty() ? 0u : 2u, got.size()) << c.summary;
        if (!got.empty()) {
            EXPECT_EQ(std::to_string(p1) + ":", got[0].substr(0, got[0].find(':') + 1));
            EXPECT_EQ(std::to_string(p3) + ":", got[1].substr(0, got[1].find(':') + 1));
        }
        for (size_t i = 0; i < got.size(); ++i) {
            const std::string args = got[i].substr(got[i].find(':') + 1);
            EXPECT_EQ(0u, args.find(c.transits[0])) << c.summary << " got " << args;
        }
        const auto posted = mainWindow.Messages(ID_LPR_RESULT);
        // The message is posted even for the first summary, which is too short for a transit.
        ASSERT_EQ(before + 1, posted.size()) << c.summary;
        EXPECT_EQ(0u, posted.back().text.find("AB123CD::Int1"));
    }
}

TEST_F(LaneOutputTest, EmptyReadAndEmptySummary)
{
    // The second text is the answer to a read without a plate. It is empty, so neither a transit
    // nor a message follows.
    FakeScript::SetIntegratorSummary("%PLATE%::%NAME%::x::y::z", "");
    SendLPRResult(LaneRef{3, false}, LPRResult(), 0, LPRPackage());
    // The two leading blanks are the plate, sent as one blank, and the separator. The info text
    // arrives as NOPAR.
    EXPECT_EQ("  0 0 0 0 0 -1 0 NOPAR", FakeJournal::CallsOf("integrator", "ProcessResult").at(0).args);
    EXPECT_TRUE(Transits().empty());
    EXPECT_TRUE(mainWindow.Messages(ID_LPR_RESULT).empty());

    // a lane whose integrator is missing or named in another case: nothing is called
    Lane& other = AddLane(4, "L4");
    other.intname = "INT1";
    // Forgets the first half of the test, so the empty journal below stands for these two calls
    // alone.
    FakeJournal::Clear();
    SendLPRResult(LaneRef{4, false}, Read(), 1, LPRPackage());
    EXPECT_EQ(0, UpdateIntegratorFrame(LaneRef{4, false}, cv::Mat(30, 40, CV_8UC3)));
    EXPECT_TRUE(FakeJournal::Calls().empty());
}

TEST(RecentResults, KeepTheTwentyNewest)
{
    // There is no fixture here, so results left in the shared project by other tests have to be
    // removed first.
    TheProject.Clear();
    for (int i = 1; i <= 21; ++i)
        TheProject.AddLPRResult(wxString::Format("P%d", i), "Int1", "f.jpg", "x", 380, "I", i % 2, 1, 2, 3, 4,
                                wxDateTime(1, wxDateTime::Jan, 2024));
    wxMutexLocker l(ResultsMutex);
    ASSERT_EQ(20u, TheProject.recentResults.size());
    // The 21st result pushed out the oldest, P1.
    EXPECT_EQ("P2", TheProject.recentResults.front().plate);
    EXPECT_EQ("P21", TheProject.recentResults.back().plate);
    EXPECT_EQ(nullptr, TheProject.recentResults.back().image);
    // The last direction is 21 % 2 = 1.
    EXPECT_EQ(1, TheProject.recentResults.back().direction);
    EXPECT_EQ(3, TheProject.recentResults.back().box[2]);
}

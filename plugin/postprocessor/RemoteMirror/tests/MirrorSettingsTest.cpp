/*
 * Checks how the processor stores and describes its settings, without starting a worker or opening
 * a database. Values builds a dialog answer, SetSettings takes it in and State flattens the
 * outcome into one string to compare. The description is also turned back into an answer, which
 * ties the order written by GetSettings to the order read by SetSettings.
 */
#include <gtest/gtest.h>

#include "MyProcessor.h"
#include "TaggedText.h"

namespace {

using remotemirror::MyProcessor;

// Each NAME is the same "x", so a value can be told only by its position.
wxString Values(const std::vector<wxString>& values)
{
    wxString text = "<RETURN>";
    for (const wxString& v : values) text += "<PARAMETER><NAME>x<\\NAME><VALUE>" + v + "<\\VALUE><\\PARAMETER>";
    return text + "<\\RETURN>";
}

// Lists the fields in answer order with the flag last as 1 or 0, so an expected string reads like
// the answer that caused it.
std::string State(MyProcessor& p)
{
    const auto& s = p.Settings();
    return std::string(wxString::Format("%d|%d|%s|%s|%s|%s|%s|%d", s.transitPeriodSeconds, s.plateListPeriodMinutes,
                                        s.remoteFolder, s.remoteServer, s.remoteDatabase, s.remoteUser,
                                        s.remotePassword, s.removeLocalImages ? 1 : 0)
                           .utf8_str());
}

// The zero and negative periods must become 5, and "yes" in small letters must not switch the
// removal on. With seven values the answer is still accepted and the flag goes from 1 to 0.
TEST(MirrorSettings, ResetValuesAndAnswers)
{
    struct Case {
        wxString text;
        int result;
        std::string state;
    } const cases[] = {
        {"<RESET><\\RESET>", 1, "30|5|C:\\remimg\\|127.0.0.1|SQL_NAME|username|zqj|0"},
        {Values({"10", "2", "/srv/remimg", "10.0.0.9", "Remote", "u", "pw", "YES"}), 0,
         "10|2|/srv/remimg|10.0.0.9|Remote|u|pw|1"},
        {Values({"0", "-1", "f", "h", "d", "u", "p", "yes"}), 0, "5|5|f|h|d|u|p|0"},
        {Values({"7", "8", "f", "h", "d", "u", "p", "NO"}), 0, "7|8|f|h|d|u|p|0"},
        {Values({"7", "8", "f", "h", "d", "u", "p"}), 0, "7|8|f|h|d|u|p|0"},
        // Five values: the first five are taken, user, password and flag kept, -1.
        {Values({"7", "8", "f", "h", "d"}), -1, "7|8|f|h|d|old-user|old-pw|1"},
    };
    for (const Case& c : cases) {
        MyProcessor p;
        // Starts each case from values that differ from the defaults, so a field that was kept can
        // be told from one that was reset or overwritten.
        p.SetSettings(Values({"1", "1", "old", "old", "old", "old-user", "old-pw", "YES"}));
        EXPECT_EQ(p.SetSettings(c.text), c.result) << c.text;
        EXPECT_EQ(State(p), c.state) << c.text;
    }
}

TEST(MirrorSettings, DescriptionInAnswerOrder)
{
    MyProcessor p;
    // Needed for the round trip below: a new processor shows periods of 0, which would come back
    // from an answer as 5.
    p.SetSettings("<RESET><\\RESET>");
    const wxString d = p.GetSettings(0);
    EXPECT_EQ(GetTagValue(d, "TITLE"), "RemoteMirror Processor Settings");
    std::vector<std::string> rows;
    std::vector<wxString> answer;
    ForEachTagBlock(d, "PARAMETER", [&](const wxString& b) {
        rows.push_back(std::string((GetTagValue(b, "NAME") + "|" + GetTagValue(b, "TYPE") + "|" +
                                    GetTagValue(b, "SEL") + "|" + GetTagValue(b, "DEFAULT"))
                                       .utf8_str()));
        // Headers ask for no value. Leaving out the 3 among the 11 rows gives the 8 values
        // SetSettings reads; one header left in would shift all that follow.
        if (GetTagValue(b, "TYPE") != "HEADER") answer.push_back(GetTagValue(b, "DEFAULT"));
    });
    EXPECT_EQ(rows, (std::vector<std::string>{
                        "Syncronization Parameters|HEADER|0| ",
                        "Syncronization Transit Period (Sec)|INT|0|30",
                        "Syncronization White/Blacklist Period (Min)|INT|0|5",
                        "Remote LPR Images Folder:|FOLDER| |C:\\remimg\\",
                        "Remote Database Parameters|HEADER|0| ",
                        "Remote DB IP|STRING| |127.0.0.1",
                        "Remote DB Name|STRING| |SQL_NAME",
                        "Remote DB Access: Username|STRING| |username",
                        "Remote DB Access: Password|PASSWORD| |zqj",
                        "Images management|HEADER|0| ",
                        "Remove local images|CHOICE|YES;NO|NO",
                    }));
    // The dialog's answer from this description gives the same settings back.
    MyProcessor q;
    EXPECT_EQ(q.SetSettings(Values(answer)), 0);
    EXPECT_EQ(State(q), State(p));
}

// Stop without a Start must still return 0, since the host may call it at any time and the
// destructor and Start call it too.
TEST(MirrorSettings, FixedAnswersAndAStopWithoutStart)
{
    MyProcessor p;
    EXPECT_EQ(p.GetType(), "RemoteMirror");
    EXPECT_EQ(p.GetName(), "RemoteMirror");
    EXPECT_EQ(p.GetDescription(), "Syncronize transits data between the local and remote DorvSQL database");
    EXPECT_EQ(p.UsesBoardPins(), 0);
    EXPECT_EQ(p.Stop("x", 0), 0);
    EXPECT_EQ(p.Worker(), nullptr);
}

} // namespace

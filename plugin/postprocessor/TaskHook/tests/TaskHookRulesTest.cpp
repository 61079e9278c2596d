// TaskHook's settings text and the arguments it builds, without a process or file.
#include <gtest/gtest.h>

#include "TaskArguments.h"
#include "TaskHookSettings.h"

using namespace taskhook;

namespace {
// Builds a dialog answer from bare values. The name is "x" throughout because ApplySettings looks
// at the order of the values alone; a shorter list stands for an answer that breaks off early.
wxString Answer(const std::vector<std::string>& values)
{
    wxString t = "<RETURN>\n";
    for (const std::string& v : values)
        t << "<PARAMETER>\n<NAME>x<\\NAME>\n<VALUE>" << wxString::FromUTF8(v.c_str()) << "<\\VALUE>\n<\\PARAMETER>\n";
    return t + "<\\RETURN>\n";
}
} // namespace

TEST(TaskHookSettingsText, TheDescriptionWithItsSecondTitle)
{
    TaskHookSettings s;
    // Compares the whole text, so the order of the parameters is fixed too; the answer is read
    // back by that order. The SEL of the command is a single space and that of the additional
    // parameters is empty, and both must stay as they are.
    EXPECT_EQ(DescribeSettings(s),
              "<PROCESSORPLUGIN>\n<TITLE>External Command Processor Settings<\\TITLE>\n"
              "<PARAMETER>\n<NAME>Command:<\\NAME>\n<TYPE>STRING<\\TYPE>\n<SEL> <\\SEL>\n<DEFAULT>Quorvex.exe<\\DEFAULT>\n<\\PARAMETER>\n"
              "<PARAMETER>\n<NAME>Check Whitelist<\\NAME>\n<TYPE>CHOICE<\\TYPE>\n<SEL>YES;NO<\\SEL>\n<DEFAULT>YES<\\DEFAULT>\n<\\PARAMETER>\n"
              "<PARAMETER>\n<NAME>Check Blacklist<\\NAME>\n<TYPE>CHOICE<\\TYPE>\n<SEL>YES;NO<\\SEL>\n<DEFAULT>YES<\\DEFAULT>\n<\\PARAMETER>\n"
              "<TITLE>Alarm codes<\\TITLE>\n"
              "<PARAMETER>\n<NAME>Not in Whitelist Code<\\NAME>\n<TYPE>INT<\\TYPE>\n<SEL>0<\\SEL>\n<DEFAULT>1<\\DEFAULT>\n<\\PARAMETER>\n"
              "<PARAMETER>\n<NAME>Expired Whitelist Code<\\NAME>\n<TYPE>INT<\\TYPE>\n<SEL>0<\\SEL>\n<DEFAULT>2<\\DEFAULT>\n<\\PARAMETER>\n"
              "<PARAMETER>\n<NAME>Blacklist Code<\\NAME>\n<TYPE>INT<\\TYPE>\n<SEL>0<\\SEL>\n<DEFAULT>4<\\DEFAULT>\n<\\PARAMETER>\n"
              "<PARAMETER>\n<NAME>Transit Direction<\\NAME>\n<TYPE>CHOICE<\\TYPE>\n<SEL>Incoming;Outgoing<\\SEL>\n<DEFAULT>Incoming<\\DEFAULT>\n<\\PARAMETER>\n"
              "<PARAMETER>\n<NAME>Whitelist Tolerance<\\NAME>\n<TYPE>INT<\\TYPE>\n<SEL>0<\\SEL>\n<DEFAULT>0<\\DEFAULT>\n<\\PARAMETER>\n"
              "<PARAMETER>\n<NAME>Blacklist Tolerance<\\NAME>\n<TYPE>INT<\\TYPE>\n<SEL>0<\\SEL>\n<DEFAULT>0<\\DEFAULT>\n<\\PARAMETER>\n"
              "<PARAMETER>\n<NAME>Additional Parameters (with space):<\\NAME>\n<TYPE>STRING<\\TYPE>\n<SEL><\\SEL>\n<DEFAULT> <\\DEFAULT>\n<\\PARAMETER>\n"
              "<\\PROCESSORPLUGIN>\n");
}

// One settings object goes through all the answers, so each step also shows which values survive
// from the step before.
TEST(TaskHookSettingsText, AnswersAndReset)
{
    TaskHookSettings s;
    EXPECT_EQ(ApplySettings(Answer({"/opt/gate", "NO", "YES", "11", "12", "14", "Outgoing", "3", "150", "-a -b"}), s), 0);
    EXPECT_EQ(s.command, "/opt/gate");
    EXPECT_EQ(s.checkWhite, 0);
    EXPECT_EQ(s.checkBlack, 1);
    EXPECT_EQ(s.notInWhiteCode, 11);
    EXPECT_EQ(s.expiredWhiteCode, 12);
    EXPECT_EQ(s.blackCode, 14);
    EXPECT_EQ(s.direction, 1);
    EXPECT_EQ(s.whiteTolerance, 3);
    EXPECT_EQ(s.blackTolerance, 0);   // outside 0..100
    EXPECT_EQ(s.additional, "-a -b");
    // The description shows the values now in force, not those a new object starts with.
    EXPECT_NE(DescribeSettings(s).find("<DEFAULT>Outgoing<\\DEFAULT>"), wxString::npos);

    // "Yes" is not "YES"; anything but "Incoming" is outgoing; no additional parameters kept.
    EXPECT_EQ(ApplySettings(Answer({"x", "Yes", "yes", "1", "2", "4", "incoming", "2", "2"}), s), 0);
    EXPECT_EQ(s.checkWhite, 0);
    EXPECT_EQ(s.checkBlack, 0);
    EXPECT_EQ(s.direction, 1);
    // Nine values are enough for a result of 0; the text checked here is still the one from the
    // first answer.
    EXPECT_EQ(s.additional, "-a -b");

    // Without the tolerances: both 0 and -1; the earlier values are taken.
    EXPECT_EQ(ApplySettings(Answer({"y", "YES", "YES", "5", "6", "7", "Incoming"}), s), -1);
    // Seven values end just before the white-list tolerance, so command, flags, codes and
    // direction are already stored when -1 comes back. A caller cannot take -1 to mean that
    // nothing changed.
    EXPECT_EQ(s.command, "y");
    EXPECT_EQ(s.blackCode, 7);
    EXPECT_EQ(s.whiteTolerance, 0);
    EXPECT_EQ(s.blackTolerance, 0);
    // Eight values: the white tolerance 1 is read, then the black one is missing and the call
    // fails as well.
    EXPECT_EQ(ApplySettings(Answer({"z", "YES", "YES", "5", "6", "7", "Incoming", "1"}), s), -1);

    EXPECT_EQ(ApplySettings("<RESET><\\RESET>", s), 1);
    EXPECT_EQ(s.command, "Quorvex.exe");
    EXPECT_EQ(s.additional, " ");

    // ApplySettings stores only 0 or 1 in these three fields, so the odd values are set by hand.
    s.checkWhite = 7;
    s.checkBlack = -1;
    s.direction = 2;
    NormaliseSettings(s);
    EXPECT_EQ(s.checkWhite, 1);
    EXPECT_EQ(s.checkBlack, 1);
    EXPECT_EQ(s.direction, 0);
}

// The cut is made at the first space and all later ones stay in the last name as "_". In "Anna
// Rossi " the cut is at index 4, which leaves " Rossi " and so "_Rossi_". A name that starts with
// a space has no last name.
TEST(TaskHookArguments, OwnerNames)
{
    struct Case {
        std::string name, first, last;
    } cases[] = {
        {"Anna Rossi", "Anna", "Rossi"},
        {"Anna Maria Rossi", "Anna", "Maria_Rossi"},
        {" Anna Rossi", "_Anna_Rossi", ""},
        {"Anna", "Anna", ""},
        {"Unknown", "Unknown", ""},
        {"", "", ""},
        {"Anna  Rossi ", "Anna", "_Rossi_"},
    };
    for (const Case& c : cases) {
        std::string first, last;
        SplitOwnerName(c.name, first, last);
        EXPECT_EQ(first, c.first) << c.name;
        EXPECT_EQ(last, c.last) << c.name;
    }
}

// Quotes do not group: a"b c gives the tokens a"b and c, so an additional argument cannot contain
// a space. Text made of spaces alone gives no token, which is why the default " " adds no
// argument.
TEST(TaskHookArguments, AdditionalTokens)
{
    struct Case {
        std::string text;
        std::vector<std::string> tokens;
    } cases[] = {
        {"  -a   -b  ", {"-a", "-b"}}, {" ", {}}, {"", {}}, {"x", {"x"}}, {"a\"b c", {"a\"b", "c"}},
    };
    for (const Case& c : cases) EXPECT_EQ(SplitTokens(c.text), c.tokens) << c.text;
}

// Checks the vector first and then the line made from it, so a shift of positions shows in both.
// The numbers differ from each other, so two swapped fields cannot pass unnoticed.
TEST(TaskHookArguments, TheVectorAndItsConsoleLine)
{
    TransitCall t;
    t.plate = "AB123CD";
    t.imageFile = "/img/a.jpg";
    t.integratorName = "Int1";
    t.alarm = 4;
    t.laneId = 3;
    t.siteId = 42;
    t.direction = 1;
    t.badge = 77;
    t.ownerName = "Anna Maria Rossi";
    t.note = "van";
    const std::vector<std::string> argv = BuildArguments("/opt/gate", t, " -a  -b ");
    EXPECT_EQ(argv, (std::vector<std::string>{"/opt/gate", "AB123CD", "/img/a.jpg", "4", "Int1", "3", "42", "1", "77",
                                               "Anna", "Maria_Rossi", "van", "-a", "-b"}));
    // Alarm, lane, site, direction and badge stand without quotes; the text fields and the extra
    // tokens have them.
    EXPECT_EQ(CommandLineText(argv),
              "/opt/gate \"AB123CD\" \"/img/a.jpg\" 4 \"Int1\" 3 42 1 77 \"Anna\" \"Maria_Rossi\" \"van\" \"-a\" \"-b\"");
    // Even an untouched TransitCall gives all twelve fixed entries. "Unknown" has no last name,
    // but its empty string still holds its place, so the note stays at index 11.
    EXPECT_EQ(BuildArguments("/p", TransitCall(), " ").size(), 12u);
}

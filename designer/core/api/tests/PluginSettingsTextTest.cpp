// The settings description parser, the answer writer and the VALUE reader.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CameraSettingsText.h"
#include "PluginSettingsText.h"

namespace {
// Copies the wx array into a standard vector of strings, so that EXPECT_EQ can compare it with a
// brace list and print both sides when they differ.
std::vector<std::string> Items(const wxArrayString& a)
{
    std::vector<std::string> out;
    for (const wxString& s : a) out.push_back(s.ToStdString());
    return out;
}

// Builds one parameter block by inserting the four texts as they are, so an argument that itself
// held a tag would change the structure. Closing tags carry a backslash, written "\\" in the
// literal; the text holds a single one.
wxString Block(const char* name, const char* type, const char* sel, const char* def)
{
    return wxString::Format("<PARAMETER><NAME>%s<\\NAME><TYPE>%s<\\TYPE><SEL>%s<\\SEL><DEFAULT>%s<\\DEFAULT><\\PARAMETER>",
                            name, type, sel, def);
}
}

// Each ";" ends an item, and the text behind the last ";" becomes an item only if it is not empty.
// So ";" gives one empty item, "A;;B" gives three items, and the empty text gives none.
TEST(PluginSettingsText, ChoiceItemsSplitAtEverySemicolon)
{
    const struct {
        const char* sel;
        std::vector<std::string> items;
    } cases[] = {
        {"Incoming;Outgoing;Automatic", {"Incoming", "Outgoing", "Automatic"}},
        {"No;Yes", {"No", "Yes"}},
        {"No;Yes;", {"No", "Yes"}},          // trailing ";" adds nothing
        {"A;;B", {"A", "", "B"}},            // adjacent: an empty item between
        {";A", {"", "A"}},                   // leading: an empty first item
        {"Only one", {"Only one"}},
        {"", {}},
        {";", {""}},
    };
    for (const auto& c : cases) EXPECT_EQ(c.items, Items(SplitChoiceItems(c.sel))) << c.sel;
}

// The order in which the names are tried decides, not their position in the text: both
// "STRINGPASSWORD" and "PASSWORDSTRING" give STRING. PIN_OUT and PIN_INP have to be tried before
// PIN, because both contain it. Case counts, so "int" is unknown.
TEST(PluginSettingsText, KindFollowsTheFirstNameTheTypeContains)
{
    const struct {
        const char* type;
        bool known;
        ParameterKind kind;
    } cases[] = {
        {"INT", true, ParameterKind::INT},
        {"INTEGER", true, ParameterKind::INT},
        {"STRING", true, ParameterKind::STRING},
        {"CHOICE", true, ParameterKind::CHOICE},
        {"PIN_OUT", true, ParameterKind::PIN_OUT},
        {"PIN_INP", true, ParameterKind::PIN_INP},
        {"PIN", true, ParameterKind::PIN},
        {"FILE", true, ParameterKind::FILE},
        {"FOLDER", true, ParameterKind::FOLDER},
        {"HEADER", true, ParameterKind::HEADER},
        {"PASSWORD", true, ParameterKind::PASSWORD},
        {"STRINGPASSWORD", true, ParameterKind::STRING},
        {"PASSWORDSTRING", true, ParameterKind::STRING},
        {"POINT", true, ParameterKind::INT},     // holds "INT"
        {"int", false, ParameterKind::STRING},
        {"", false, ParameterKind::STRING},
    };
    for (const auto& c : cases) {
        ParameterKind k = ParameterKind::HEADER;
        EXPECT_EQ(c.known, ParameterKindOfType(c.type, k)) << c.type;
        // For an unknown type the kind left in k is not checked; the STRING in those rows is meant
        // for the parser check below. The casts make a failed check print plain numbers.
        if (c.known) EXPECT_EQ(static_cast<int>(c.kind), static_cast<int>(k)) << c.type;
        // The parser gives an unknown TYPE a text row, so its answer keeps one VALUE.
        const PluginSettingsDescription d = ParseSettingsDescription(Block("P", c.type, "", "3"));
        // An ASSERT rather than an EXPECT, because params[0] is read next and must exist.
        ASSERT_EQ(1u, d.params.size());
        EXPECT_EQ(static_cast<int>(c.kind), static_cast<int>(d.params[0].kind)) << c.type;
    }
}

// Leading blanks and a sign are accepted, and reading stops at the first character that is not a
// digit: "12ab" gives 12 and " -7" gives -7. Without digits the result is 0. The number goes to
// defaultInt alone; defaultText stays empty.
TEST(PluginSettingsText, IntegerDefaultsReadTheLeadingNumber)
{
    const struct {
        const char* def;
        int value;
    } cases[] = {{"12ab", 12}, {" -7", -7}, {"x", 0}, {"", 0}, {"+5", 5}, {"42", 42}};
    for (const auto& c : cases) {
        const PluginSettingsDescription d = ParseSettingsDescription(Block("N", "INT", "", c.def));
        ASSERT_EQ(1u, d.params.size());
        EXPECT_EQ(c.value, d.params[0].defaultInt) << c.def;
        EXPECT_TRUE(d.params[0].defaultText.empty());
    }
}

// The whole description stands on one line, and the missing TITLE is replaced by the fallback
// title. A HEADER block takes a place in params like the others, so the indexes here are Mode 0,
// Out 1, Head 2 and Pw 3.
TEST(PluginSettingsText, DescriptionReadWithoutLineBreaksOrTitle)
{
    const wxString text = "<CAMERAPLUGIN>" + Block("Mode", "CHOICE", "Incoming;Outgoing;", "Outgoing") +
                          Block("Out", "PIN_OUT", " ", "Board1;5") + Block("Head", "HEADER", "", "ignored") +
                          "<PARAMETER><DEFAULT>v<\\DEFAULT><TYPE>PASSWORD<\\TYPE><NAME>Pw<\\NAME><\\PARAMETER>" +
                          "<\\CAMERAPLUGIN>";
    const PluginSettingsDescription d = ParseSettingsDescription(text);
    EXPECT_EQ("Impostazioni scheda", d.title);
    ASSERT_EQ(4u, d.params.size());
    EXPECT_EQ("Mode", d.params[0].name);
    // The extra parentheses keep the preprocessor from taking the comma inside the braces as a
    // separator of macro arguments.
    EXPECT_EQ((std::vector<std::string>{"Incoming", "Outgoing"}), Items(d.params[0].choices));
    EXPECT_EQ("Outgoing", d.params[0].defaultText);
    EXPECT_EQ(static_cast<int>(ParameterKind::PIN_OUT), static_cast<int>(d.params[1].kind));
    // The SEL text of this block is a single blank, which as a choice list would be one item; a
    // pin parameter still ends up without choices.
    EXPECT_TRUE(d.params[1].choices.IsEmpty());
    EXPECT_EQ(static_cast<int>(ParameterKind::HEADER), static_cast<int>(d.params[2].kind));
    // Leaf elements are found in any order inside their block.
    EXPECT_EQ("Pw", d.params[3].name);
    EXPECT_EQ(static_cast<int>(ParameterKind::PASSWORD), static_cast<int>(d.params[3].kind));
    EXPECT_EQ("v", d.params[3].defaultText);
}

// The fallback title stands in for a missing or broken TITLE element only; an element that is
// present but empty gives an empty title. A parameter block counts once its opening tag is
// followed by its closing tag, even with nothing between them.
TEST(PluginSettingsText, TitleAndMalformedBlocks)
{
    const struct {
        const char* text;
        const char* title;
        size_t params;
    } cases[] = {
        {"<X><TITLE>Video Settings<\\TITLE><\\X>", "Video Settings", 0},
        {"<TITLE><\\TITLE>", "", 0},
        {"<\\TITLE><TITLE>late", "Impostazioni scheda", 0},
        {"<PARAMETER><NAME>a<\\NAME>", "Impostazioni scheda", 0},                       // never closed
        {"<\\PARAMETER><PARAMETER><NAME>a<\\NAME><\\PARAMETER>", "Impostazioni scheda", 0}, // close first
        {"<PARAMETER><\\PARAMETER>", "Impostazioni scheda", 1},                           // all empty
    };
    for (const auto& c : cases) {
        const PluginSettingsDescription d = ParseSettingsDescription(c.text);
        EXPECT_EQ(c.title, d.title) << c.text;
        EXPECT_EQ(c.params, d.params.size()) << c.text;
    }
    const PluginSettingsDescription empty = ParseSettingsDescription("<PARAMETER><\\PARAMETER>");
    // A block without a TYPE is treated like one with an unknown TYPE and becomes a text row.
    EXPECT_EQ(static_cast<int>(ParameterKind::STRING), static_cast<int>(empty.params[0].kind));
    EXPECT_TRUE(empty.params[0].name.empty());
}

// A pin default has the form "board;id". The id is the leading number behind the first ";", so "B;
// -3x;9" gives -3: the blank is skipped, the "x" ends the number and the "9" is not reached.
// Without a ";" there is no board and the id is 0.
TEST(PluginSettingsText, PinDefaults)
{
    // The start text differs from the expected board name, so the comparison below passes only if
    // the call has written its result.
    wxString board = "unchanged";
    EXPECT_TRUE(PinDefaultBoard("Board1;5", board));
    EXPECT_EQ("Board1", board);
    EXPECT_EQ(5, PinDefaultId("Board1;5"));
    EXPECT_EQ(-3, PinDefaultId("B; -3x;9"));
    EXPECT_EQ(0, PinDefaultId("B;x"));
    EXPECT_FALSE(PinDefaultBoard("Board1", board));
    EXPECT_EQ(0, PinDefaultId("Board1"));
    // The answer joins board and id in the same form that the two default readers take apart.
    EXPECT_EQ("NO BOARD;-1", PinAnswerValue("NO BOARD", -1));
}

// Runs a full round trip: parse six parameters, write an answer for them, and read the values back
// in order.
TEST(PluginSettingsText, AnswerBytesAndReadBack)
{
    const PluginSettingsDescription d = ParseSettingsDescription(
        Block("Port", "INT", "", "0") + Block("Network", "HEADER", "", "") + Block("Dir", "CHOICE", "In;Out", "In") +
        Block("Relay", "PIN_OUT", "", "") + Block("Path", "FOLDER", "", "") + Block("Pw", "PASSWORD", "", ""));
    // Values belong to parameters by index, so the header needs its empty entry at index 1 to keep
    // the later ones aligned. Choice index 1 of "In;Out" is written as the text "Out", not as a
    // number.
    const std::vector<wxString> values = {"8080", "", ChoiceAnswerValue(d.params[2].choices, 1),
                                          PinAnswerValue("NO BOARD", -1), "/srv/img", "se;cret"};
    const wxString answer = WriteSettingsAnswer(d.params, values);
    // The answer repeats name and type but neither SEL nor DEFAULT. PIN_OUT is written as plain
    // PIN, and the header block holds only its name.
    const wxString want =
        "<RETURN>\n"
        "<PARAMETER>\n<NAME>Port<\\NAME>\n<TYPE>INT<\\TYPE>\n<VALUE>8080<\\VALUE>\n<\\PARAMETER>\n"
        "<PARAMETER>\n<NAME>Network<\\NAME>\n<\\PARAMETER>\n"
        "<PARAMETER>\n<NAME>Dir<\\NAME>\n<TYPE>CHOICE<\\TYPE>\n<VALUE>Out<\\VALUE>\n<\\PARAMETER>\n"
        "<PARAMETER>\n<NAME>Relay<\\NAME>\n<TYPE>PIN<\\TYPE>\n<VALUE>NO BOARD;-1<\\VALUE>\n<\\PARAMETER>\n"
        "<PARAMETER>\n<NAME>Path<\\NAME>\n<TYPE>FOLDER<\\TYPE>\n<VALUE>/srv/img<\\VALUE>\n<\\PARAMETER>\n"
        "<PARAMETER>\n<NAME>Pw<\\NAME>\n<TYPE>PASSWORD<\\TYPE>\n<VALUE>se;cret<\\VALUE>\n<\\PARAMETER>\n"
        "<\\RETURN>\n";
    EXPECT_EQ(want, answer);

    // The header block carries no value, and an integrator's name suffix holds none either.
    SettingsValueReader reader(answer + "<INTNAME>Gate<\\INTNAME>");
    std::vector<std::string> read;
    wxString v;
    while (reader.Next(v)) read.push_back(v.ToStdString());
    EXPECT_EQ((std::vector<std::string>{"8080", "Out", "NO BOARD;-1", "/srv/img", "se;cret"}), read);
    // Once the values are used up, a further call keeps returning false.
    EXPECT_FALSE(reader.Next(v));

    EXPECT_EQ("<RETURN>\n<\\RETURN>\n", WriteSettingsAnswer({}, {}));
    EXPECT_EQ("Error", ChoiceAnswerValue(wxArrayString(), 0));
    // With two choices the valid indexes are 0 and 1, so -1 and 2 lie just outside on either side.
    // For an empty list even 0 is out of range.
    EXPECT_EQ("Error", ChoiceAnswerValue(d.params[2].choices, -1));
    EXPECT_EQ("Error", ChoiceAnswerValue(d.params[2].choices, 2));
}

// An empty element is still a value, so Next returns true with an empty text for it. A missing
// closing tag ends the reading, and so does one that stands before the next opening tag, even if a
// complete element follows.
TEST(PluginSettingsText, ValueReaderStopsAtTheFirstMissingValue)
{
    const struct {
        const char* text;
        std::vector<std::string> values;
    } cases[] = {
        {"<VALUE>5<\\VALUE><VALUE>7<\\VALUE>", {"5", "7"}},   // the uplink's bare form
        {"<VALUE><\\VALUE>", {""}},
        {"<VALUE>a", {}},
        {"<\\VALUE><VALUE>a<\\VALUE>", {}},
        {"<VALUE>a<\\VALUE><VALUE>b", {"a"}},
        {"", {}},
    };
    for (const auto& c : cases) {
        SettingsValueReader r(c.text);
        std::vector<std::string> got;
        wxString v;
        while (r.Next(v)) got.push_back(v.ToStdString());
        EXPECT_EQ(c.values, got) << c.text;
    }
}

// A reset needs both tags side by side, anywhere in the text. A text breaks the settings format if
// it holds the closing VALUE tag or the reset command; a lone "<" or a backslash, as in a Windows
// path, does no harm.
TEST(PluginSettingsText, ResetAndBreakingTexts)
{
    EXPECT_TRUE(IsSettingsResetCommand("<RESET><\\RESET>"));
    EXPECT_TRUE(IsSettingsResetCommand("x<RESET><\\RESET>y"));
    EXPECT_FALSE(IsSettingsResetCommand("<RESET>"));
    EXPECT_TRUE(BreaksSettingsText("a<\\VALUE>b"));
    EXPECT_TRUE(BreaksSettingsText("<RESET><\\RESET>"));
    EXPECT_FALSE(BreaksSettingsText("a<b\\c"));
    EXPECT_FALSE(BreaksSettingsText("C:\\cams"));
}

// The answer is written from the camera's own description, so the value list must follow the order
// of its four parameters: address, user, password, maxFps. The last one travels as text and comes
// back as a number.
TEST(PluginSettingsText, CameraAnswerIsReadThroughTheSharedReader)
{
    CameraSettings s;
    const PluginSettingsDescription d = ParseSettingsDescription(CameraSettingsText("URI:", "User:", s));
    ASSERT_EQ(4u, d.params.size());
    const wxString answer = WriteSettingsAnswer(d.params, {"http://127.0.0.1:8080/", "root", "pw", "7"});
    CameraSettings got;
    ApplyCameraSettingsAnswer(answer, got);
    EXPECT_EQ("http://127.0.0.1:8080/", got.address);
    EXPECT_EQ("root", got.user);
    EXPECT_EQ("pw", got.password);
    EXPECT_EQ(7, got.maxFps);
}

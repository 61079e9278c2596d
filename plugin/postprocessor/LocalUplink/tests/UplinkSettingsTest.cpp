/*
 * Checks how the processor turns the settings dialog's tagged text into a sync period and a
 * storage time, and how it describes them in return. Values are matched by position, period first
 * and storage second, so the order in GetSettings has to agree with the order SetSettings reads.
 * No worker is started here.
 */
#include <gtest/gtest.h>

#include "MyProcessor.h"
#include "TaggedText.h"

namespace {

using localuplink::MyProcessor;

// The answer the generic dialog builds from a description: one VALUE per parameter.
wxString Answer(const std::vector<wxString>& values)
{
    // Every parameter gets the same name, so an answer can be told apart by the order of its
    // values alone.
    wxString text = "<RETURN>";
    for (const wxString& v : values) text += "<PARAMETER><NAME>x<\\NAME><VALUE>" + v + "<\\VALUE><\\PARAMETER>";
    return text + "<\\RETURN>";
}

TEST(UplinkSettings, ValuesResetAndFallBackToFive)
{
    struct Case {
        wxString text;
        // The result is 1 for a reset and 0 otherwise, even when the text holds no value at all.
        int result, period, storage;
    } const cases[] = {
        {"<RESET><\\RESET>", 1, 5, 5},
        {"<VALUE>10<\\VALUE><VALUE>30<\\VALUE>", 0, 10, 30},
        {Answer({"2", "9"}), 0, 2, 9},
        {"<VALUE>0<\\VALUE><VALUE>-4<\\VALUE>", 0, 5, 5},
        {"<VALUE>abc<\\VALUE><VALUE> 12x<\\VALUE>", 0, 5, 12},
        {"<VALUE>7<\\VALUE>", 0, 7, 3},                // the storage stays as it was
        {"nothing", 0, 3, 3},
        {"<\\VALUE>8<VALUE>", 0, 3, 3},                 // closing tag first: no value
    };
    for (const Case& c : cases) {
        MyProcessor p;
        // Starting from 3 separates a value left alone (3) from one that fell back (5). So 0, -4
        // and "abc" give 5, " 12x" is read as 12, and a lone 7 changes the period but leaves the
        // storage at 3.
        p.SetSettings("<VALUE>3<\\VALUE><VALUE>3<\\VALUE>");
        EXPECT_EQ(p.SetSettings(c.text), c.result) << c.text;
        EXPECT_EQ(p.SyncPeriod(), c.period) << c.text;
        EXPECT_EQ(p.StorageDays(), c.storage) << c.text;
    }
}

TEST(UplinkSettings, DescriptionNamesBothValuesInAnswerOrder)
{
    MyProcessor p;
    p.SetSettings("<VALUE>12<\\VALUE><VALUE>40<\\VALUE>");
    const wxString d = p.GetSettings(0);
    EXPECT_EQ(GetTagValue(d, "TITLE"), "LocalUplink Processor Settings");
    std::vector<wxString> names, defaults;
    // Blocks are collected in the order they appear, because that order decides which value the
    // answer assigns to which setting.
    ForEachTagBlock(d, "PARAMETER", [&](const wxString& block) {
        names.push_back(GetTagValue(block, "NAME"));
        EXPECT_EQ(GetTagValue(block, "TYPE"), "INT");
        EXPECT_EQ(GetTagValue(block, "SEL"), "0");
        defaults.push_back(GetTagValue(block, "DEFAULT"));
    });
    EXPECT_EQ(names, (std::vector<wxString>{"Syncronization Period (Min)", "Local DB Storage (Days)"}));
    EXPECT_EQ(defaults, (std::vector<wxString>{"12", "40"}));
    // The dialog's answer built from the description sets the same values again.
    MyProcessor q;
    // The new processor receives just the defaults taken from the description, so 12 and 40 can
    // only have come through the text.
    EXPECT_EQ(q.SetSettings(Answer(defaults)), 0);
    EXPECT_EQ(q.SyncPeriod(), 12);
    EXPECT_EQ(q.StorageDays(), 40);
}

TEST(UplinkSettings, FixedAnswersAndAStopWithoutStart)
{
    MyProcessor p;
    EXPECT_EQ(p.GetType(), "LocalUplink");
    EXPECT_EQ(p.GetName(), "LocalUplink");
    EXPECT_EQ(p.GetDescription(), "Write transits data inside the DorvSQL database and local SQLite DB");
    EXPECT_EQ(p.UsesBoardPins(), 0);
    EXPECT_EQ(p.HasOwnSettingsDialog(), 0);
    EXPECT_EQ(p.GetPinCommands(), "");
    // Stopping before any start must be harmless: it returns 0 and leaves no worker behind.
    EXPECT_EQ(p.Stop("LOCALUPLINK", 0), 0);
    EXPECT_EQ(p.Worker(), nullptr);
}

} // namespace

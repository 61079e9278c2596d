// The settings as the host sees them: through the loaded plug-in.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <filesystem>
#include <memory>
#include <wx/arrstr.h>

#include "IntegratorPlugin.h"
#include "IntegratorTestSupport.h"
#include "StoreTestSupport.h"
#include "TaggedText.h"
#include "DorvTestPaths.h"

namespace fs = std::filesystem;

namespace {

// The plug-in loaded from a program tree of its own (a link to the built file), so that
// its program folder, and with it the local journal, is a temporary folder. The loader
// keeps one copy of a file per process, so the tree is made once.
class LoadedIntegrator : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        treeFolder = new StoreFolder;
        fs::create_directories(treeFolder->path() + "/plugin/integrator");
        const std::string so = treeFolder->path() + "/plugin/integrator/DorvIntegrator.so";
        fs::create_symlink(DORV_BIN_DIR + "/plugin/integrator/DorvIntegrator.so", so);
        handle = dlopen(so.c_str(), RTLD_NOW | RTLD_LOCAL);   // never closed: plug-ins stay loaded
    }
    static void TearDownTestSuite()
    {
        delete treeFolder;
        treeFolder = nullptr;
    }
    void SetUp() override
    {
        ASSERT_NE(handle, nullptr) << dlerror();
        auto factory = reinterpret_cast<CreateIntegratorPluginFn>(dlsym(handle, DORV_INTEGRATOR_FACTORY));
        ASSERT_NE(factory, nullptr);
        plugin.reset(factory());
    }
    void TearDown() override
    {
        if (plugin) plugin->Stop("", 0);
        plugin.reset();
    }

    // name -> DEFAULT of the description, in order.
    std::vector<std::pair<std::string, std::string>> Description()
    {
        std::vector<std::pair<std::string, std::string>> out;
        ForEachTagBlock(plugin->GetSettings(0), "PARAMETER", [&](const wxString& p) {
            out.emplace_back(std::string(GetTagValue(p, "NAME").utf8_str()),
                             std::string(GetTagValue(p, "DEFAULT").utf8_str()));
        });
        return out;
    }

    // The answer the generic dialog builds: one VALUE per parameter that is not a header.
    static wxString Answer(const std::vector<std::string>& values, const char* name = "North")
    {
        wxString t;
        if (name) t << "<INTNAME>" << name << "<\\INTNAME>";
        t << "<RETURN>\n";
        for (const std::string& v : values) t << "<PARAMETER>\n<NAME>x<\\NAME>\n<VALUE>" << wxString::FromUTF8(v) << "<\\VALUE>\n<\\PARAMETER>\n";
        return t << "<\\RETURN>\n";
    }
    std::vector<std::string> Values()
    {
        return {"4", "Outgoing", tree.path() + "/lpr", "No", "6", "3", "2", "1", "40",
                tree.path() + "/scene/x", "1", "2", "300", "YES", "NO", "1", "2", "15"};
    }

    static StoreFolder* treeFolder;
    static void* handle;
    const StoreFolder& tree = *treeFolder;
    std::unique_ptr<IntegratorPlugin> plugin;
};
StoreFolder* LoadedIntegrator::treeFolder = nullptr;
void* LoadedIntegrator::handle = nullptr;

TEST_F(LoadedIntegrator, ResetDescription)
{
    EXPECT_EQ(plugin->GetType(), "DorvIntegrator");
    EXPECT_EQ(plugin->GetName(), "DorvIntegrator");
    EXPECT_EQ(plugin->GetPinCommands(), "");
    EXPECT_EQ(plugin->WantsSceneReports(), 0);
    EXPECT_EQ(plugin->HasOwnSettingsDialog(), 0);
    EXPECT_EQ(plugin->SetSettings("<RESET><\\RESET>"), 1);
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"Transit Settings", " "},        {"Lane ID:", "1"},
        {"Transit Direction:", "Automatic"}, {"LPR Images Folder:", "C:\\img"},
        {"Use Subfolders:", "Yes"},       {"Processor Settings", " "},
        {"Recognition Buffer Len:", "10"}, {"Consecutive Error:", "5"},
        {"Num. Min. Recurrence:", "3"},   {"Min Char Difference:", "1"},
        {"Same plate timeout (s):", "500"}, {"Scene Camera Settings", " "},
        {"Scene Images Folder:", "C:\\img"}, {"Pre LPR Frames:", "0"},
        {"Post LPR Frames:", "0"},        {"Frames Delay (ms):", "500"},
        {"Database Settings", " "},       {"Check Whitelist:", "NO"},
        {"Check Blacklist:", "NO"},       {"Whitelist tolerance:", "0"},
        {"Blacklist tolerance:", "0"},    {"Delta Whitelist (Min 0 -> Disable):", "0"},
    };
    EXPECT_EQ(Description(), expected);
    const wxString text = plugin->GetSettings(0);
    EXPECT_EQ(GetTagValue(text, "TITLE"), "Integrator Settings");
    EXPECT_NE(text.Find("<NAME>Whitelist tolerance:<\\NAME>\n<TYPE>INTEGER<\\TYPE>\n<SEL>0<\\SEL>"), wxNOT_FOUND);
    EXPECT_NE(text.Find("<SEL>Incoming;Outgoing;Automatic<\\SEL>"), wxNOT_FOUND);
    EXPECT_FALSE(fs::exists(tree.path() + "/img"));   // a reset creates no folder
}

TEST_F(LoadedIntegrator, AnswerIsReadByPositionAndOutOfRangeValuesAreCorrected)
{
    std::vector<std::string> v = Values();
    v[4] = "2000";   // buffer length
    v[6] = "25";     // recurrence
    ASSERT_EQ(plugin->SetSettings(Answer(v)), 1);
    EXPECT_TRUE(fs::is_directory(tree.path() + "/scene/x"));   // made with its parents
    const auto d = Description();
    const std::vector<std::string> shown = {"4", "Outgoing", tree.path() + "/lpr", "No", "10", "3", "3", "1", "40",
                                            tree.path() + "/scene/x", "1", "2", "300", "YES", "NO", "1", "2", "15"};
    std::vector<std::string> values;
    for (const auto& p : d)
        if (p.second != " ") values.push_back(p.second);
    EXPECT_EQ(values, shown);
    // Corrected once, the values stay corrected.
    EXPECT_EQ(Description(), d);
}

TEST_F(LoadedIntegrator, SeventeenValuesAcceptedSixteenRefused)
{
    std::vector<std::string> v = Values();
    v.pop_back();   // no learning period
    ASSERT_EQ(plugin->SetSettings(Answer(v)), 1);
    EXPECT_EQ(Description().back().second, "0");
    std::vector<std::string> sixteen = Values();
    sixteen[15] = "9";
    sixteen.resize(16);
    EXPECT_EQ(plugin->SetSettings(Answer(sixteen)), -1);
    const auto d = Description();
    EXPECT_EQ(d[20].first, "Blacklist tolerance:");
    EXPECT_EQ(d[20].second, "2");   // left as it was
    EXPECT_EQ(d[19].second, "9");   // the values before the missing one are in force
    std::vector<std::string> negative = Values();
    negative[17] = "-5";
    ASSERT_EQ(plugin->SetSettings(Answer(negative)), 1);
    EXPECT_EQ(Description().back().second, "0");
}

TEST_F(LoadedIntegrator, ChoicesAreCaseSensitive)
{
    std::vector<std::string> v = Values();
    v[1] = "incoming";
    v[3] = "yes";
    v[13] = "Yes";
    ASSERT_EQ(plugin->SetSettings(Answer(v)), 1);
    const auto d = Description();
    EXPECT_EQ(d[2].second, "Automatic");
    EXPECT_EQ(d[4].second, "No");
    EXPECT_EQ(d[17].second, "NO");
}

// Without "<INTNAME>" the instance is "GATE UNDEF": the name its transits carry.
TEST_F(LoadedIntegrator, NoInstanceNameGivesGateUndef)
{
    std::vector<std::string> v = Values();
    v[2] = "";      // no pictures
    v[4] = "3";     // three reads close a vehicle
    v[6] = "2";
    ASSERT_EQ(plugin->SetSettings(Answer(v, nullptr)), 1);
    PluginStartArgs args;
    args.placeName = "Site";
    args.placeId = 3;
    ASSERT_EQ(plugin->Start(args), 0);
    CropBytes crop(64, 48);
    wxString summary;
    for (int i = 0; i < 3; ++i) {
        plugin->ProcessFrame(Frame(crop, At(i)));
        summary = plugin->ProcessResult(Read("AB123CD"));
    }
    const wxArrayString f = wxSplit(summary, ':');
    ASSERT_GE(f.size(), 3u) << summary;
    EXPECT_EQ(f[2], "GATE UNDEF");
    plugin->Stop("", 0);
    // Its program folder holds the journal with the transit.
    const std::vector<LocalRow> rows = LocalRows(tree.path() + "/Dazivezi.vu");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].laneName, "GATE UNDEF");
    EXPECT_EQ(rows[0].laneId, 4);
}

} // namespace

// RemoteMirror.so as the host loads it: the processor manager's scan finds it, the
// generic dialog's reset and answer configure it, and its own worker hands a site
// transit on to the remote database a moment after the start, holding the site's
// undelivered rows from the uplink's retention while it runs.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

#include "DeliveryHolds.h"
#include "MirrorTestSupport.h"
#include "PluginProcessorManager.h"
#include "TaggedText.h"
#include "DorvTestPaths.h"

namespace {

TEST(MirrorPlugin, LoadedByTheHostItCopiesASiteTransit)
{
    DORV_REQUIRE_TEST_DB();
    synctest::SiteDb site(mirrortest::SiteDbName()), remote(mirrortest::RemoteDbName());
    ASSERT_TRUE(site.ok() && remote.ok());
    site.Clear();
    remote.Clear();
    synctest::ProgramFolder dir(false);
    ASSERT_EQ(mkdir(dir.File("remote").c_str(), 0755), 0);
    const std::string image = dir.Write("img/ab12.jpg", "picture");
    mirrortest::AddSiteTransit(site, "AB12", "2014-03-01 10:00:00", image, 4);

    PluginProcessorManager manager;
    manager.SetProgramFolder(DORV_BIN_DIR);
    manager.LoadPlugin();
    std::unique_ptr<PostProcessorPlugin> plugin(manager.CreaProcessorPlugin("RemoteMirror"));
    ASSERT_TRUE(plugin);
    EXPECT_EQ(plugin->SetSettings("<RESET><\\RESET>"), 1);
    EXPECT_EQ(GetTagValue(plugin->GetSettings(0), "TITLE"), "RemoteMirror Processor Settings");
    const auto v = [](const std::string& s) { return "<PARAMETER><VALUE>" + s + "<\\VALUE><\\PARAMETER>"; };
    const std::string answer = "<RETURN>" + v("1") + v("60") + v(dir.File("remote")) + v(synctest::Server()) +
                               v(mirrortest::RemoteDbName()) + v(TestEnv("DORV_TEST_DB_USER")) +
                               v(TestEnv("DORV_TEST_DB_PASSWORD")) + v("YES") + "<\\RETURN>";
    EXPECT_EQ(plugin->SetSettings(wxString::FromUTF8(answer)), 0);

    PluginStartArgs args;
    args.placeId = 3;
    args.dbServer = wxString::FromUTF8(synctest::Server());
    args.dbName = wxString::FromUTF8(mirrortest::SiteDbName());
    args.dbUser = wxString::FromUTF8(TestEnv("DORV_TEST_DB_USER"));
    args.dbPassword = wxString::FromUTF8(TestEnv("DORV_TEST_DB_PASSWORD"));
    testing::internal::CaptureStderr();
    EXPECT_EQ(plugin->Start(args), 0);
    // While it runs, the site's rows of Syncro 0 are its to deliver: the uplink keeps them.
    EXPECT_EQ(DeliveryHold::AwaitedBelow(3), 1);
    // The first pass comes after the 2.5 s start pause; the limit only guards against a hang.
    // The local picture, removed once its copy is good, is watched, so that this thread uses
    // no database driver while the worker does.
    const auto start = std::chrono::steady_clock::now();
    while (synctest::Exists(image) && std::chrono::steady_clock::now() - start < std::chrono::seconds(120))
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(plugin->Stop("RemoteMirror", 0), 0);
    EXPECT_EQ(DeliveryHold::AwaitedBelow(3), 0);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.find(TestEnv("DORV_TEST_DB_PASSWORD")), std::string::npos);

    EXPECT_EQ(remote.Column("SELECT PlateOCR || '|' || ImageFile FROM Transits"),
              (std::vector<std::string>{"AB12|" + dir.File("remote/01_03_2014/ab12.jpg")}));
    EXPECT_EQ(remote.Column("SELECT Plate || '|' || Type FROM Alarms"), (std::vector<std::string>{"AB12|4"}));
    EXPECT_EQ(synctest::ReadAll(dir.File("remote/01_03_2014/ab12.jpg")), "picture");
    EXPECT_FALSE(synctest::Exists(image));
}

} // namespace

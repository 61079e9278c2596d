// SkyClock.so as the host loads it, through the processor manager of the core.
#include <gtest/gtest.h>

#include <memory>

#include "PeerProcess.h"
#include "PluginProcessorManager.h"
#include "SkyClockTestSupport.h"
#include "platform/SerialPort.h"
#include "DorvTestPaths.h"

using namespace skytest;

namespace {
PluginProcessorManager& Manager()
{
    // The prototypes and libraries live as long as the process, as in the host.
    static PluginProcessorManager* m = [] {
        auto* p = new PluginProcessorManager();
        p->SetProgramFolder(DORV_BIN_DIR);
        p->LoadPlugin();
        return p;
    }();
    return *m;
}
} // namespace

TEST(SkyClockPlugin, IdentityAndSlotsThatDoNothing)
{
    std::unique_ptr<PostProcessorPlugin> p(Manager().CreaProcessorPlugin("SkyClock"));
    ASSERT_TRUE(p);
    EXPECT_EQ(p->GetType(), "SkyClock");
    EXPECT_EQ(p->GetName(), "SkyClock");
    EXPECT_EQ(p->GetDescription(), "Syncronize time via GPS device and NMEA string");
    EXPECT_EQ(p->UsesBoardPins(), 1);
    EXPECT_EQ(p->HasOwnSettingsDialog(), 1);
    EXPECT_EQ(p->SetPinStates("<BOARD><\\BOARD>"), 0);
    EXPECT_EQ(p->GetPinCommands(), "");
    EXPECT_EQ(p->ProcessTransit(TransitArgs()), 0);
    EXPECT_EQ(p->Stop("", 0), 0);
    // A new instance holds zeros until the host resets it.
    EXPECT_NE(p->GetSettings(0).find("<COMPORT>0<\\COMPORT>"), wxString::npos);
    EXPECT_EQ(p->SetSettings("<RESET><\\RESET>"), 1);
    EXPECT_NE(p->GetSettings(0).find("<SYNCROTIME>60<\\SYNCROTIME>"), wxString::npos);
    EXPECT_EQ(p->SetSettings(p->GetSettings(0)), 0);
    EXPECT_NE(p->GetSettings(0).find("<BAUDRATE>9600<\\BAUDRATE>"), wxString::npos);
}

TEST(SkyClockPlugin, AStartedProcessorSetsTheClockFromItsDevice)
{
    Pty pty;
    RecordingSetter setter;
    ClockSetterScope scope(setter);
    std::unique_ptr<PostProcessorPlugin> p(Manager().CreaProcessorPlugin("SkyClock"));
    ASSERT_TRUE(p);
    // No SYNCROTIME: every usable sentence sets the clock, however long the machine has run.
    p->SetSettings("<PROCESSORPLUGIN><COMPORT>2<\\COMPORT><ENABLE>1<\\ENABLE><BAUDRATE>4800<\\BAUDRATE><DEVICE>" +
                   wxString(pty.name) + "<\\DEVICE><\\PROCESSORPLUGIN>");
    p->Start(PluginStartArgs());
    // A sentence every 300 ms until one is used (the line may open after the first ones).
    ASSERT_TRUE(camtest::WaitFor([&] {
        pty.Write(Rmc());
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        return !setter.Set().empty();
    }));
    p->Stop("", 0);
    EXPECT_EQ(setter.Set().front(), "2024-06-15 12:35:19.500");
    // Stopped: the line is free for another opener.
    SerialPort other;
    EXPECT_EQ(other.Open(pty.name, 4800), 1);
}

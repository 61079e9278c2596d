/*
 * Drives a board with two pins, a processor and an integrator through BoardThread, with fake
 * plug-ins that write their calls to a shared journal. Three tests call RunCycle directly on the
 * test thread, so the order of calls is fixed and can be compared exactly. The last one starts the
 * real thread and checks its pacing and its end.
 */
#include <thread>
#include "BoardThread.h"
#include "PipelineFixture.h"

namespace {
class BoardThreadTest : public PipelineFixture {
protected:
    void SetUp() override
    {
        PipelineFixture::SetUp();
        ASSERT_GT(TheProject.AddBoard(1, "B1", "FakeBoard", "<INPUTS>1<\\INPUTS><OUTPUTS>1<\\OUTPUTS>"), 0);
        AddIntegrator(1, "Int1");
        AddProcessor(1, "P1", "Int1");
        // Building the pipeline calls the plug-ins too; clearing the journal leaves only what the
        // cycles do.
        FakeJournal::Clear();
    }
    // The pin calls of one cycle as "kind.op", in call order.
    static std::vector<std::string> PinCalls()
    {
        std::vector<std::string> out;
        for (const FakeCall& c : FakeJournal::Calls())
            if (c.op == "UsesBoardPins" || c.op == "SetPinStates" || c.op == "GetPinCommands" || c.op == "SetPinValue" ||
                c.op == "ListPins")
                out.push_back(c.plugin + "." + c.op);
        return out;
    }
};
}

TEST_F(BoardThreadTest, StatesGoOutBeforeCommandsAreReadProcessorsFirst)
{
    FakeScript::SetProcessorUsesPins(1);
    FakeScript::SetBoardPin(0, 1);
    BoardThread t(PipelineClock());
    t.RunCycle();
    // The processor is asked twice per cycle whether it uses pins, once before the states go out
    // and once before commands are read.
    EXPECT_EQ((std::vector<std::string>{"board.ListPins", "processor.UsesBoardPins", "processor.SetPinStates",
                                        "integrator.SetPinStates", "processor.UsesBoardPins",
                                        "processor.GetPinCommands", "integrator.GetPinCommands"}),
              PinCalls());
    // Pin 0 was set to 1 above and pin 1 is still 0. Both plug-ins must get this same text.
    const std::string expected = "<BOARD>\n<NAME>B1<\\NAME>\n<PIN>\n<ID>0<\\ID>\n<VALUE>1<\\VALUE>\n<\\PIN>\n"
                                 "<PIN>\n<ID>1<\\ID>\n<VALUE>0<\\VALUE>\n<\\PIN>\n<\\BOARD>\n";
    EXPECT_EQ(expected, FakeJournal::CallsOf("processor", "SetPinStates").at(0).args);
    EXPECT_EQ(expected, FakeJournal::CallsOf("integrator", "SetPinStates").at(0).args);
}

TEST_F(BoardThreadTest, ProcessorWithoutPinsIsNeverGivenOrAsked)
{
    FakeScript::SetProcessorUsesPins(0);
    BoardThread t(PipelineClock());
    t.RunCycle();
    EXPECT_EQ((std::vector<std::string>{"board.ListPins", "processor.UsesBoardPins", "integrator.SetPinStates",
                                        "processor.UsesBoardPins", "integrator.GetPinCommands"}),
              PinCalls());
}

TEST_F(BoardThreadTest, CommandsReachTheBoardOnlyWhenTheValueChanges)
{
    FakeScript::SetIntegratorPinCommands("<BOARD><NAME>B1<\\NAME><PINID>1<\\PINID><VALUE>1<\\VALUE><\\BOARD>");
    BoardThread t(PipelineClock());
    t.RunCycle();
    // The second cycle brings the same command, value 1 for pin 1, and must not write it again.
    t.RunCycle();
    ASSERT_EQ(1u, FakeJournal::CallsOf("board", "SetPinValue").size());
    EXPECT_EQ("1 1", FakeJournal::CallsOf("board", "SetPinValue")[0].args);
}

TEST_F(BoardThreadTest, RunsPacedByTheClockUntilDeleted)
{
    ManualClock clock;
    BoardThread t(clock);
    t.Run();
    while (FakeJournal::CallsOf("integrator", "GetPinCommands").size() < 3) std::this_thread::yield();
    t.Delete();   // returns once the running cycle has ended
    const size_t cycles = FakeJournal::CallsOf("integrator", "GetPinCommands").size();
    // States go out early in a cycle and commands are read late, so equal counts show that Delete
    // did not cut a cycle in half.
    EXPECT_EQ(cycles, FakeJournal::CallsOf("integrator", "SetPinStates").size());
    // The loop above saw at least three cycles, so at least two pauses, 50 ms on the manual clock,
    // have passed.
    EXPECT_GE(clock.Tick(), 25u * 2);   // a 25 ms pause after each cycle
    std::this_thread::yield();
    EXPECT_EQ(cycles, FakeJournal::CallsOf("integrator", "GetPinCommands").size());
}

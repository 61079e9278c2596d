// The pin-state request between a dialog and the pane that opened it.
#include <gtest/gtest.h>
#include <memory>
#include <vector>
#include <wx/app.h>
#include <wx/init.h>
#include "PinStateRequest.h"

namespace {

// A pane that answers every request with the next scripted text.
struct AnsweringPane : wxEvtHandler {
    AnsweringPane() { Bind(DORV_EVT_MESSAGE, &AnsweringPane::OnMessage, this); }
    void OnMessage(wxThreadEvent& ev)
    {
        if (ev.GetId() != ID_PIN_STATE_REQUEST) return;
        requesters.push_back(PinStateRequester(ev));
        const wxString text = answered.size() < texts.size() ? texts[answered.size()] : wxString("unscripted");
        answered.push_back(AnswerPinStateRequest(ev, text));
    }
    std::vector<wxString> texts;
    std::vector<wxEvtHandler*> requesters;
    std::vector<bool> answered;
};

// A dialog that records the answers it gets.
struct AskingDialog : wxEvtHandler {
    AskingDialog() { Bind(DORV_EVT_MESSAGE, &AskingDialog::OnMessage, this); }
    void OnMessage(wxThreadEvent& ev)
    {
        if (ev.GetId() == ID_PIN_STATE_REQUEST) answers.push_back(ev.GetString());
    }
    std::vector<wxString> answers;
};

// Handles every queued event of every handler.
void Drain()
{
    // The console application object: wxTheApp names the GUI class, which this library lacks.
    wxAppConsole* app = wxAppConsole::GetInstance();
    while (app->HasPendingEvents()) app->ProcessPendingEvents();
}

class PinStateRequestTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { wx_ = std::make_unique<wxInitializer>(); }
    static void TearDownTestSuite() { wx_.reset(); }
    static std::unique_ptr<wxInitializer> wx_;
};
std::unique_ptr<wxInitializer> PinStateRequestTest::wx_;

}  // namespace

TEST_F(PinStateRequestTest, EachRequestIsAnsweredOnceInOrder)
{
    AnsweringPane pane;
    pane.texts = {"<BOARD>1<\\BOARD>", ""};
    AskingDialog dialog;
    PostPinStateRequest(&pane, &dialog);
    Drain();
    PostPinStateRequest(&pane, &dialog);
    Drain();

    EXPECT_EQ((std::vector<wxEvtHandler*>{&dialog, &dialog}), pane.requesters);
    EXPECT_EQ((std::vector<bool>{true, true}), pane.answered);
    EXPECT_EQ((std::vector<wxString>{"<BOARD>1<\\BOARD>", ""}), dialog.answers);
}

TEST_F(PinStateRequestTest, ADialogThatClosedFirstGetsNoAnswer)
{
    AnsweringPane pane;
    pane.texts = {"late", "on time"};
    auto closing = std::make_unique<AskingDialog>();
    PostPinStateRequest(&pane, closing.get());
    closing.reset();
    // A new dialog, possibly at the closed one's address, asks after it.
    auto next = std::make_unique<AskingDialog>();
    PostPinStateRequest(&pane, next.get());
    Drain();

    EXPECT_EQ((std::vector<wxEvtHandler*>{nullptr, next.get()}), pane.requesters);
    EXPECT_EQ((std::vector<bool>{false, true}), pane.answered);
    EXPECT_EQ((std::vector<wxString>{"on time"}), next->answers) << "the second request got the first answer text";
}

TEST_F(PinStateRequestTest, OtherMessagesNameNoRequester)
{
    AskingDialog dialog;
    std::vector<std::unique_ptr<wxThreadEvent>> events;
    events.push_back(std::make_unique<wxThreadEvent>(DORV_EVT_MESSAGE, ID_PIN_STATE_REQUEST));  // an answer
    events.push_back(std::make_unique<wxThreadEvent>(DORV_EVT_MESSAGE, ID_CONFIG_CHANGED));
    events.back()->SetExtraLong(1);
    for (auto& ev : events) {
        EXPECT_EQ(nullptr, PinStateRequester(*ev));
        EXPECT_FALSE(AnswerPinStateRequest(*ev, "x"));
    }
    PostPinStateRequest(nullptr, &dialog);
    PostPinStateRequest(&dialog, nullptr);
    Drain();
    EXPECT_TRUE(dialog.answers.empty());
}

TEST_F(PinStateRequestTest, AnsweringTheSameRequestTwiceQueuesOneAnswer)
{
    AskingDialog dialog;
    std::unique_ptr<wxThreadEvent> request;
    struct Keeper : wxEvtHandler {
        std::unique_ptr<wxThreadEvent>* out;
        explicit Keeper(std::unique_ptr<wxThreadEvent>* o) : out(o)
        {
            Bind(DORV_EVT_MESSAGE, [this](wxThreadEvent& ev) { out->reset(static_cast<wxThreadEvent*>(ev.Clone())); });
        }
    } pane(&request);
    PostPinStateRequest(&pane, &dialog);
    Drain();
    ASSERT_TRUE(request);
    EXPECT_TRUE(AnswerPinStateRequest(*request, "first"));
    EXPECT_FALSE(AnswerPinStateRequest(*request, "second"));
    Drain();
    EXPECT_EQ((std::vector<wxString>{"first"}), dialog.answers);
}

TEST_F(PinStateRequestTest, ADialogAskingAgainBeforeItsAnswerQueuesNoMoreRequests)
{
    // A dialog that asks on every preview picture while the pane is busy: the pane gets one
    // request for it, not one per picture, and nothing piles up.
    AnsweringPane pane;
    pane.texts = {"first", "other", "again"};
    AskingDialog busy, other;
    for (int picture = 0; picture < 20000; ++picture) PostPinStateRequest(&pane, &busy);
    PostPinStateRequest(&pane, &other);
    Drain();
    EXPECT_EQ((std::vector<wxEvtHandler*>{&busy, &other}), pane.requesters);
    EXPECT_EQ((std::vector<wxString>{"first"}), busy.answers);
    EXPECT_EQ((std::vector<wxString>{"other"}), other.answers);

    // Answered: it may ask again.
    PostPinStateRequest(&pane, &busy);
    Drain();
    EXPECT_EQ((std::vector<wxString>{"first", "again"}), busy.answers);
}

TEST_F(PinStateRequestTest, ARequestLostWithItsPaneDoesNotHoldUpTheNext)
{
    AskingDialog dialog;
    {
        // The pane goes, and its queued request with it, possibly leaving its address to the next.
        auto gone = std::make_unique<AnsweringPane>();
        PostPinStateRequest(gone.get(), &dialog);
    }
    AnsweringPane pane;
    pane.texts = {"from the new pane"};
    PostPinStateRequest(&pane, &dialog);
    Drain();
    EXPECT_EQ((std::vector<wxString>{"from the new pane"}), dialog.answers);
}

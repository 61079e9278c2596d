// Each fake loads through dlopen and its factory, answers through its interface and is
// destroyed through the interface pointer.
#include <gtest/gtest.h>

#include <vector>
#include <dlfcn.h>
#include <opencv2/core.hpp>

#include "BoardPlugin.h"
#include "CameraPlugin.h"
#include "FakeControl.h"
#include "IntegratorPlugin.h"
#include "LPRPlugin.h"
#include "PostProcessorPlugin.h"
#include "TriggerPlugin.h"
#include "DorvTestPaths.h"

namespace {
// Loads the fake plug-ins as shared objects and checks their answers through the plug-in
// interfaces, with FakeScript setting what they say and FakeJournal showing what they were asked.
// Create builds the path from folder and type, opens the library and calls its factory; a failure
// is recorded and gives null, so each test asserts the pointer before using it. The library handle
// is not closed, which keeps the code mapped until the test deletes its object. The fixture clears
// journal and script before each test and expects no live objects after it.
template <class T>
T* Create(const char* kindFolder, const char* type, const char* factory)
{
    const std::string path = std::string(DORV_FAKES_DIR) + "/plugin/" + kindFolder + "/" + type + ".so";
    void* lib = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    EXPECT_NE(lib, nullptr) << dlerror();
    if (!lib) return nullptr;
    auto fn = reinterpret_cast<T* (*)()>(dlsym(lib, factory));
    EXPECT_NE(fn, nullptr) << factory;
    return fn ? fn() : nullptr;
}

class Fakes : public ::testing::Test {
protected:
    void SetUp() override
    {
        FakeJournal::Clear();
        FakeScript::Reset();
    }
    // Counts objects through the fakes' constructors and destructors, so a test that forgets a
    // delete, or leaves early by a failed ASSERT, is reported here as well.
    void TearDown() override { EXPECT_EQ(FakeJournal::LiveObjects(), 0); }
};
}

TEST_F(Fakes, CameraDeliversNumberedFramesAndScriptedImages)
{
    CameraPlugin* cam = Create<CameraPlugin>("camera", "FakeCamera", DORV_CAMERA_FACTORY);
    ASSERT_NE(cam, nullptr);
    EXPECT_EQ(cam->GetType(), "FakeCamera");
    int w = 0, h = 0, bpp = 0, n = 0;
    EXPECT_EQ(cam->GetFrame(&w, &h, &bpp, &n), nullptr) << "no frame before Start";

    // Sent before Start, so the first frame already has the 64x48 size checked below.
    cam->SetSettings("<WIDTH>64<\\WIDTH>\n<HEIGHT>48<\\HEIGHT>\n");
    cam->Start(nullptr);
    unsigned char* f1 = cam->GetFrame(&w, &h, &bpp, &n);
    ASSERT_NE(f1, nullptr);
    EXPECT_EQ(w, 64);
    EXPECT_EQ(h, 48);
    EXPECT_EQ(bpp, 3);
    // The test compares with the first number seen instead of assuming where counting begins.
    const int first = n;
    cam->GetFrame(&w, &h, &bpp, &n);
    EXPECT_EQ(n, first + 1);

    FakeScript::SetCameraRepeat(1);
    // Width 2, height 1 and 3 bytes per pixel need exactly six bytes, so f[5] is the last one of
    // the image.
    FakeScript::SetCameraImage(2, 1, 3, {1, 2, 3, 4, 5, 6});
    unsigned char* f = cam->GetFrame(&w, &h, &bpp, &n);
    const int scripted = n;
    ASSERT_EQ(w, 2);
    EXPECT_EQ(f[5], 6);
    cam->GetFrame(&w, &h, &bpp, &n);
    EXPECT_EQ(n, scripted) << "a repeated delivery keeps its frame number";

    cam->Stop();
    cam->Release();
    EXPECT_EQ(FakeJournal::Ops("camera").back(), "Release");
    delete cam;
}

TEST_F(Fakes, CameraPlaysASequenceAndHoldsItsLastImage)
{
    CameraPlugin* cam = Create<CameraPlugin>("camera", "FakeCamera", DORV_CAMERA_FACTORY);
    ASSERT_NE(cam, nullptr);
    // Three 1x1 images, each filled with its own value, so the first byte of a frame tells which
    // image was delivered.
    FakeScript::SetCameraSequence(1, 1, 3, {{1, 1, 1}, {2, 2, 2}, {3, 3, 3}});
    cam->Start(nullptr);
    std::vector<int> shown;
    int w = 0, h = 0, bpp = 0, n = 0;
    for (int i = 0; i < 5; ++i) shown.push_back(cam->GetFrame(&w, &h, &bpp, &n)[0]);
    EXPECT_EQ(shown, (std::vector<int>{1, 2, 3, 3, 3}));
    // The held last image still counts as new frames: five grabs give number 5, unlike the
    // repeated delivery in the test above.
    EXPECT_EQ(n, 5);
    cam->Stop();
    delete cam;
}

TEST_F(Fakes, LprAnswersScriptedReadsAndNeutralValuesOutOfRange)
{
    LPRPlugin* lpr = Create<LPRPlugin>("lpr", "FakeLPR", DORV_LPR_FACTORY);
    ASSERT_NE(lpr, nullptr);
    FakeRead r;
    r.plate = "AB123CD";
    r.score = 630;
    r.rect[0] = 5;
    r.info = "<NUMROW>1<\\NUMROW>";
    FakeScript::SetLprReads({r});
    FakeScript::SetLprStartResult(1);
    EXPECT_EQ(lpr->Start(LprStartArgs{}), 1);
    // cv::Mat takes rows first: 10 rows and 20 columns are journalled as "20x10 c1", width before
    // height.
    cv::Mat img(10, 20, CV_8UC1, cv::Scalar(0));
    lpr->ProcessFrame(&img);
    ASSERT_EQ(lpr->GetResultCount(), 1);
    wxString plate, info;
    int score = 0, rect[4], ch = 0, tm = 0;
    EXPECT_EQ(lpr->GetResult(0, &plate, &score, rect, &ch, &tm, &info), 0);
    EXPECT_EQ(plate, "AB123CD");
    EXPECT_EQ(score, 630);
    // With one read, index 0 is the only valid one; -1 and 1 are its neighbours on both sides. The
    // variables still hold the good read on the first pass, so the checks prove that they are
    // overwritten.
    for (int index : {-1, 1}) {
        EXPECT_EQ(lpr->GetResult(index, &plate, &score, rect, &ch, &tm, &info), -1);
        EXPECT_EQ(plate, "-");
        EXPECT_EQ(tm, -1);
        EXPECT_EQ(info, " ");
    }
    lpr->ClearResults();
    EXPECT_EQ(lpr->GetResultCount(), 0);
    lpr->Stop();
    EXPECT_EQ(FakeJournal::CallsOf("lpr", "ProcessFrame").at(0).args, "20x10 c1");
    delete lpr;
}

TEST_F(Fakes, IntegratorReportsWithItsNameAndProcessorRecordsTransits)
{
    IntegratorPlugin* in = Create<IntegratorPlugin>("integrator", "FakeIntegrator", DORV_INTEGRATOR_FACTORY);
    PostProcessorPlugin* pp = Create<PostProcessorPlugin>("postprocessor", "FakeProcessor", DORV_PROCESSOR_FACTORY);
    ASSERT_TRUE(in && pp);
    in->SetSettings("<INTNAME>Gate1<\\INTNAME>");
    // %PLATE% is filled from the result and %NAME% from the INTNAME setting sent above, giving
    // "XY999::Gate1".
    FakeScript::SetIntegratorSummary("%PLATE%::%NAME%");
    ResultArgs ra;
    ra.plate = "XY999";
    EXPECT_EQ(in->ProcessResult(ra), "XY999::Gate1");
    ra.plate = " ";
    EXPECT_EQ(in->ProcessResult(ra), "") << "an empty read reports nothing by default";

    // The frame's leading bytes on request, never past the frame's end.
    unsigned char pixels[6] = {0xAA, 0xBB, 0x01, 0x02, 0x03, 0xFF};
    // The same frame is sent three times: with no head requested, with 12 bytes requested and with
    // 2. The frame has six bytes (2 x 1 pixels, 3 bytes each), so the request for 12 yields six
    // and the request for 2 yields AABB.
    FrameArgs fa;
    fa.data = pixels;
    fa.width = 2;
    fa.height = 1;
    fa.laneName = "L";
    fa.place = "P";
    in->ProcessFrame(fa);
    FakeScript::SetIntegratorFrameHead(12);
    in->ProcessFrame(fa);
    FakeScript::SetIntegratorFrameHead(2);
    in->ProcessFrame(fa);
    const std::vector<FakeCall> frames = FakeJournal::CallsOf("integrator", "ProcessFrame");
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames[0].args, "2x1 d8 L P");
    EXPECT_EQ(frames[1].args, "2x1 d8 L P head=AABB010203FF");
    EXPECT_EQ(frames[2].args, "2x1 d8 L P head=AABB");

    EXPECT_EQ(pp->UsesBoardPins(), 0);
    TransitArgs ta;
    ta.plate = "XY999";
    ta.laneId = 3;
    pp->ProcessTransit(ta);
    // Only plate and laneId were set: the image file, integrator and place names are empty, the
    // time is invalid and placeId is 0.
    EXPECT_EQ(FakeJournal::CallsOf("processor", "ProcessTransit").at(0).args, "XY999||invalid|||3|0");
    in->Stop(" ", -1);
    pp->Stop("P", 2);
    delete in;
    delete pp;
}

TEST_F(Fakes, TriggerAndBoard)
{
    TriggerPlugin* tr = Create<TriggerPlugin>("trigger", "FakeTrigger", DORV_TRIGGER_FACTORY);
    BoardPlugin* bd = Create<BoardPlugin>("board", "FakeBoard", DORV_BOARD_FACTORY);
    ASSERT_TRUE(tr && bd);
    FakeScript::SetTriggerState(0);
    EXPECT_EQ(tr->GetTriggerState(), 0);

    wxArrayString names;
    wxArrayInt ids;
    // Both calls fill the same arrays without clearing them, so the count of 4 is the sum of the
    // two kinds.
    bd->ListPins(&names, &ids, PIN_KIND_OUTPUT_A);
    bd->ListPins(&names, &ids, PIN_KIND_OUTPUT_B);
    EXPECT_EQ(names.size(), 4u) << "the second call appends (kind 3 lists nothing here)";
    // ListPins appends, so without clearing, the 4 earlier entries would add to the 8 expected
    // next.
    names.clear();
    ids.clear();
    bd->ListPins(&names, &ids, PIN_KIND_ALL);
    ASSERT_EQ(ids.size(), 8u);
    // Pin 1 is set from the script and pin 5 through the plug-in; both read back by GetPinValue.
    // The 99 differs from the expected 1, so echoing that argument would fail.
    FakeScript::SetBoardPin(1, 1);
    EXPECT_EQ(bd->GetPinValue(1, 99), 1);
    bd->SetPinValue(5, 1);
    EXPECT_EQ(bd->GetPinValue(5, 99), 1);
    tr->Stop("T", 1);
    bd->Stop(0);
    delete tr;
    delete bd;
}

TEST_F(Fakes, BoardTakesAnyTextHoldingTheResetTagAsReset)
{
    BoardPlugin* bd = Create<BoardPlugin>("board", "FakeBoard", DORV_BOARD_FACTORY);
    ASSERT_TRUE(bd);
    // Fresh arrays on each call, since ListPins appends and old entries would distort the count.
    auto pinCount = [bd] {
        wxArrayString names;
        wxArrayInt ids;
        bd->ListPins(&names, &ids, PIN_KIND_ALL);
        return ids.size();
    };
    for (const char* reset : {"<RESET>", "<RESET><\\RESET>", "x<RESET>y"}) {
        SCOPED_TRACE(reset);
        // Shrinks the board to one pin first, so that a return to 8 can only come from the reset
        // text. This also undoes the previous round's reset.
        bd->SetSettings("<INPUTS>1<\\INPUTS><OUTPUTS>0<\\OUTPUTS>");
        ASSERT_EQ(pinCount(), 1u);
        bd->SetSettings(reset);
        EXPECT_EQ(pinCount(), 8u);
    }
    bd->SetSettings("<INPUTS>1<\\INPUTS><OUTPUTS>0<\\OUTPUTS>");
    // Without the closing bracket this is not the tag, so the single pin set just before must
    // remain.
    bd->SetSettings("<RESET");
    EXPECT_EQ(pinCount(), 1u) << "no reset and no pin counts: unchanged";
    // The counts alone would give 2 + 1 = 3 pins; 8 shows that the reset decided, even though its
    // tag comes last.
    bd->SetSettings("<INPUTS>2<\\INPUTS><OUTPUTS>1<\\OUTPUTS><RESET>");
    EXPECT_EQ(pinCount(), 8u) << "a reset wins over the counts beside it";
    delete bd;
}

#pragma once
// Test support shared by the fake plug-ins and the tests that load them: a journal of every
// call the host makes, and the scripted behaviour of the fakes. One copy lives in
// libdorv_fakes_control.so, so a fake opened with dlopen and the test see the same state.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#define DORV_FAKE_API __attribute__((visibility("default")))

struct FakeCall {
    std::string plugin;     // "camera", "lpr", "trigger", "integrator", "processor", "board"
    int instance = 0;       // numbered per plug-in kind from 1, in creation order
    std::string op;         // operation name, e.g. "ProcessFrame"
    std::string args;       // the arguments as text
};

struct FakeRead {
    std::string plate;
    int score = 0;
    int rect[4] = {0, 0, 0, 0};
    int charHeight = 0;
    int templateMatch = -1;
    std::string info;
};

namespace FakeJournal {
DORV_FAKE_API void Record(const std::string& plugin, int instance, const std::string& op,
                          const std::string& args = std::string());
DORV_FAKE_API std::vector<FakeCall> Calls();
DORV_FAKE_API std::vector<FakeCall> CallsOf(const std::string& plugin, const std::string& op = std::string());
DORV_FAKE_API std::vector<std::string> Ops(const std::string& plugin, int instance = 0);
DORV_FAKE_API void Clear();
DORV_FAKE_API int NextInstance(const std::string& plugin);
DORV_FAKE_API int LiveObjects();          // fakes constructed and not yet destroyed
DORV_FAKE_API void ObjectCreated();
DORV_FAKE_API void ObjectDestroyed();
}

// What the fakes do. Reset() puts every value back to its default.
namespace FakeScript {
DORV_FAKE_API void Reset();

// Camera: when an image is set, every new frame is a copy of it; otherwise a synthetic
// frame (the width, height and bytes per pixel of the settings text, default 320x240x3)
// with a bright square that moves with the frame number. Repeat > 0 delivers each frame
// number that many extra times.
DORV_FAKE_API void SetCameraImage(int width, int height, int bytesPerPixel, const std::vector<std::uint8_t>& pixels);
DORV_FAKE_API void SetCameraRepeat(int repeat);
// A moving scene: frame number k shows image k - 1 of the sequence, the last one held once
// the sequence has been shown. Replaces a single image.
DORV_FAKE_API void SetCameraSequence(int width, int height, int bytesPerPixel,
                                     const std::vector<std::vector<std::uint8_t>>& images);
DORV_FAKE_API void SetCameraNull(bool null);                 // GetFrame returns null
// A plug-in that misbehaves: GetFrame throws std::runtime_error(what) while what is not empty.
DORV_FAKE_API void SetCameraThrows(const std::string& what);

// LPR: reads returned by every ProcessFrame, and the Start result (1 = scene-only).
DORV_FAKE_API void SetLprReads(const std::vector<FakeRead>& reads);
DORV_FAKE_API void SetLprStartResult(int result);
// ProcessFrame throws std::runtime_error(what) while what is not empty.
DORV_FAKE_API void SetLprThrows(const std::string& what);
// While held, ProcessFrame records "Held" and waits until the hold is let go.
DORV_FAKE_API void SetLprHold(bool hold);

// Trigger: the state every GetTriggerState returns.
DORV_FAKE_API void SetTriggerState(int state);

// Integrator: the summary ProcessResult returns for a read with a plate other than " ".
// "%PLATE%", "%NAME%" and "%TIME%" (dd-mm-yyyy HH:MM:SS) are replaced. Empty reads get
// emptySummary (default: nothing to report).
DORV_FAKE_API void SetIntegratorSummary(const std::string& summary, const std::string& emptySummary = std::string());
DORV_FAKE_API void SetWantsSceneReports(int wants);
// When bytes > 0, ProcessFrame also records that many leading bytes of the frame (at most
// the frame's own size) as " head=" and two hex digits each, so that pixels can be checked.
DORV_FAKE_API void SetIntegratorFrameHead(int bytes);
DORV_FAKE_API void SetIntegratorPinCommands(const std::string& commands);

// Post-processor.
DORV_FAKE_API void SetProcessorUsesPins(int uses);
DORV_FAKE_API void SetProcessorPinCommands(const std::string& commands);

// Board: the value of an input pin (pins of the settings text, default 4 inputs, 4 outputs).
DORV_FAKE_API void SetBoardPin(int pinId, int value);
DORV_FAKE_API int BoardPin(int pinId);

// Settings of the camera, board, trigger, integrator and processor fakes, by kind ("camera",
// "board", ...). A scripted description (UTF-8) is what GetSettings returns instead of the
// fake's own text. In own-dialog mode HasOwnSettingsDialog answers 1 and ShowSettings
// records "ShowSettings" and returns showResult.
DORV_FAKE_API void SetSettingsDescription(const std::string& kind, const std::string& description);
DORV_FAKE_API void SetOwnDialog(const std::string& kind, bool own, int showResult = 1);
// In own-dialog mode with asks > 0, ShowSettings runs a real modal dialog on the window the
// host passed, which asks it for the boards' pin states (PostPinStateRequest), journals each
// answer as "PinStates" with its text, asks again until it has asks answers and then closes
// with showResult. Each request is journalled as "AskPinStates". closeFirst: the dialog
// closes right after posting its first request, before an answer can come.
DORV_FAKE_API void SetOwnDialogPinAsks(const std::string& kind, int asks, bool closeFirst = false);
// Camera: every GetFrame call sleeps that long first (0: none).
DORV_FAKE_API void SetCameraFrameDelay(int ms);
// Camera: while last >= 0 the frame numbers stop at last (GetFrame gives frame last again, or
// no frame before the first), so a test hands out frames one by one; -1: no limit.
DORV_FAKE_API void SetCameraFrameLimit(int last);

// Read by the fakes: a consistent copy taken under the script's lock.
struct State;
DORV_FAKE_API State Snapshot();
}

struct FakeScript::State {
    int camWidth = 0, camHeight = 0, camBpp = 0;
    std::shared_ptr<const std::vector<std::uint8_t>> camPixels;   // shared: snapshots stay cheap
    std::shared_ptr<const std::vector<std::vector<std::uint8_t>>> camSequence;
    int camRepeat = 0;
    bool camNull = false;
    std::string camThrows;
    std::vector<FakeRead> lprReads;
    int lprStartResult = 0;
    std::string lprThrows;
    bool lprHold = false;
    int triggerState = 1;
    std::string summary = "%PLATE%::%NAME%::%TIME%::%PLATE%.jpg";
    std::string emptySummary;
    int wantsScene = 0;
    int integratorFrameHead = 0;
    std::string integratorPinCommands;
    int processorUsesPins = 0;
    std::string processorPinCommands;
    std::map<int, int> boardPins;
    std::map<std::string, std::string> descriptions;
    std::map<std::string, int> ownDialogs;     // kind -> ShowSettings result, while in own mode
    std::map<std::string, std::pair<int, bool>> ownDialogAsks;   // kind -> asks, closeFirst
    int camFrameDelayMs = 0;
    int camFrameLimit = -1;
};

// The fakes' settings hooks: the scripted description of the kind (false when none), and
// whether the kind is in own-dialog mode with the result its ShowSettings gives.
namespace FakeScript {
DORV_FAKE_API bool ScriptedDescription(const std::string& kind, std::string& description);
DORV_FAKE_API bool OwnDialog(const std::string& kind, int& showResult);
// The kind's pin-state asks of its own dialog; false when none are scripted.
DORV_FAKE_API bool OwnDialogPinAsks(const std::string& kind, int& asks, bool& closeFirst);
// A script for "<kind>#<instance>" (e.g. "processor#2") is for that instance alone: the key
// an instance's hooks use, that one when any setting has it, else the kind.
DORV_FAKE_API std::string InstanceKind(const std::string& kind, int instance);
}


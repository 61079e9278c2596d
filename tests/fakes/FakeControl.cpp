/*
 * Holds the state that the fakes and the tests share: a journal of calls, instance counters, a
 * count of live objects and the script. Tests write the script through the setters; the fakes read
 * it as a whole copy from Snapshot or by single lookups, and append their calls to the journal.
 * One mutex guards all of it, and each public function takes it once for its whole body or the
 * part that touches shared state. The mutex is not recursive, so a function that holds it must not
 * call another public function here.
 */
#include "FakeControl.h"

#include <mutex>

namespace {
// A static inside a function is built on first use, and C++ makes that safe between threads, so a
// fake created during static initialisation finds it ready. The journal, counters and script are
// held the same way.
std::mutex& Lock()
{
    static std::mutex m;
    return m;
}
std::vector<FakeCall>& Journal()
{
    static std::vector<FakeCall> j;
    return j;
}
std::map<std::string, int>& Counters()
{
    static std::map<std::string, int> c;
    return c;
}
// Guarded by Lock() like the rest. Neither Clear nor Reset touches it, so it keeps counting
// objects across both.
int g_live = 0;
FakeScript::State& StateRef()
{
    static FakeScript::State s;
    return s;
}
}

namespace FakeJournal {
void Record(const std::string& plugin, int instance, const std::string& op, const std::string& args)
{
    std::lock_guard<std::mutex> g(Lock());
    Journal().push_back(FakeCall{plugin, instance, op, args});
}

std::vector<FakeCall> Calls()
{
    std::lock_guard<std::mutex> g(Lock());
    // The copy is made before the guard lets go, so the caller can walk it while other threads go
    // on recording.
    return Journal();
}

std::vector<FakeCall> CallsOf(const std::string& plugin, const std::string& op)
{
    std::lock_guard<std::mutex> g(Lock());
    std::vector<FakeCall> out;
    for (const auto& c : Journal())
        if (c.plugin == plugin && (op.empty() || c.op == op)) out.push_back(c);
    return out;
}

std::vector<std::string> Ops(const std::string& plugin, int instance)
{
    std::lock_guard<std::mutex> g(Lock());
    std::vector<std::string> out;
    // Instance 0 stands for all instances, which works because NextInstance numbers from 1.
    for (const auto& c : Journal())
        if (c.plugin == plugin && (instance == 0 || c.instance == instance)) out.push_back(c.op);
    return out;
}

void Clear()
{
    std::lock_guard<std::mutex> g(Lock());
    Journal().clear();
    // Numbering starts again too: the next camera is instance 1, and a camera still alive from
    // before may carry the same number.
    Counters().clear();
}

int NextInstance(const std::string& plugin)
{
    std::lock_guard<std::mutex> g(Lock());
    // A kind seen for the first time is inserted as 0 and then raised, so its first instance gets
    // 1.
    return ++Counters()[plugin];
}

int LiveObjects()
{
    std::lock_guard<std::mutex> g(Lock());
    return g_live;
}
void ObjectCreated()
{
    std::lock_guard<std::mutex> g(Lock());
    ++g_live;
}
void ObjectDestroyed()
{
    std::lock_guard<std::mutex> g(Lock());
    --g_live;
}
}

namespace FakeScript {
State Snapshot()
{
    std::lock_guard<std::mutex> g(Lock());
    // Images are copied as shared pointers to const data, so a snapshot keeps its image alive even
    // if the script is replaced meanwhile.
    return StateRef();
}

void Reset()
{
    std::lock_guard<std::mutex> g(Lock());
    // Only the script goes back to its defaults; the journal and the counters need Clear.
    StateRef() = State();
}

void SetCameraImage(int width, int height, int bytesPerPixel, const std::vector<std::uint8_t>& pixels)
{
    std::lock_guard<std::mutex> g(Lock());
    auto& s = StateRef();
    s.camWidth = width;
    s.camHeight = height;
    s.camBpp = bytesPerPixel;
    // A new vector replaces the old one instead of being written over it, since snapshots may
    // still be reading the old one.
    s.camPixels = std::make_shared<const std::vector<std::uint8_t>>(pixels);
    // The camera looks at the sequence first, so one left here would hide the new image.
    s.camSequence.reset();
}
void SetCameraSequence(int width, int height, int bytesPerPixel, const std::vector<std::vector<std::uint8_t>>& images)
{
    std::lock_guard<std::mutex> g(Lock());
    auto& s = StateRef();
    s.camWidth = width;
    s.camHeight = height;
    s.camBpp = bytesPerPixel;
    s.camPixels.reset();
    s.camSequence = std::make_shared<const std::vector<std::vector<std::uint8_t>>>(images);
}
void SetCameraRepeat(int repeat) { std::lock_guard<std::mutex> g(Lock()); StateRef().camRepeat = repeat; }
void SetCameraNull(bool null) { std::lock_guard<std::mutex> g(Lock()); StateRef().camNull = null; }
void SetLprReads(const std::vector<FakeRead>& reads) { std::lock_guard<std::mutex> g(Lock()); StateRef().lprReads = reads; }
void SetLprStartResult(int result) { std::lock_guard<std::mutex> g(Lock()); StateRef().lprStartResult = result; }
void SetLprThrows(const std::string& what) { std::lock_guard<std::mutex> g(Lock()); StateRef().lprThrows = what; }
void SetLprHold(bool hold) { std::lock_guard<std::mutex> g(Lock()); StateRef().lprHold = hold; }
void SetCameraThrows(const std::string& what) { std::lock_guard<std::mutex> g(Lock()); StateRef().camThrows = what; }
void SetTriggerState(int state) { std::lock_guard<std::mutex> g(Lock()); StateRef().triggerState = state; }
void SetIntegratorSummary(const std::string& summary, const std::string& emptySummary)
{
    std::lock_guard<std::mutex> g(Lock());
    StateRef().summary = summary;
    StateRef().emptySummary = emptySummary;
}
void SetWantsSceneReports(int wants) { std::lock_guard<std::mutex> g(Lock()); StateRef().wantsScene = wants; }
void SetIntegratorFrameHead(int bytes) { std::lock_guard<std::mutex> g(Lock()); StateRef().integratorFrameHead = bytes; }
void SetIntegratorPinCommands(const std::string& c) { std::lock_guard<std::mutex> g(Lock()); StateRef().integratorPinCommands = c; }
void SetProcessorUsesPins(int uses) { std::lock_guard<std::mutex> g(Lock()); StateRef().processorUsesPins = uses; }
void SetProcessorPinCommands(const std::string& c) { std::lock_guard<std::mutex> g(Lock()); StateRef().processorPinCommands = c; }
void SetBoardPin(int pinId, int value) { std::lock_guard<std::mutex> g(Lock()); StateRef().boardPins[pinId] = value; }
int BoardPin(int pinId)
{
    std::lock_guard<std::mutex> g(Lock());
    auto it = StateRef().boardPins.find(pinId);
    // A pin that was not scripted reads 0 and gets no entry.
    return it == StateRef().boardPins.end() ? 0 : it->second;
}
void SetSettingsDescription(const std::string& kind, const std::string& description)
{
    std::lock_guard<std::mutex> g(Lock());
    StateRef().descriptions[kind] = description;
}
void SetOwnDialog(const std::string& kind, bool own, int showResult)
{
    std::lock_guard<std::mutex> g(Lock());
    // Being in the map is what marks own-dialog mode, whatever the result: a showResult of 0 still
    // leaves the mode on, and only erasing the key ends it.
    if (own)
        StateRef().ownDialogs[kind] = showResult;
    else
        StateRef().ownDialogs.erase(kind);
}
void SetOwnDialogPinAsks(const std::string& kind, int asks, bool closeFirst)
{
    std::lock_guard<std::mutex> g(Lock());
    // This stores the asks alone. OwnDialog looks only in ownDialogs, so the mode has to be
    // switched on with SetOwnDialog as well.
    StateRef().ownDialogAsks[kind] = {asks, closeFirst};
}
bool OwnDialogPinAsks(const std::string& kind, int& asks, bool& closeFirst)
{
    std::lock_guard<std::mutex> g(Lock());
    auto it = StateRef().ownDialogAsks.find(kind);
    if (it == StateRef().ownDialogAsks.end()) return false;
    asks = it->second.first;
    closeFirst = it->second.second;
    return true;
}
void SetCameraFrameDelay(int ms) { std::lock_guard<std::mutex> g(Lock()); StateRef().camFrameDelayMs = ms; }
void SetCameraFrameLimit(int last) { std::lock_guard<std::mutex> g(Lock()); StateRef().camFrameLimit = last; }
bool ScriptedDescription(const std::string& kind, std::string& description)
{
    std::lock_guard<std::mutex> g(Lock());
    auto it = StateRef().descriptions.find(kind);
    // An empty description that was set still counts as scripted, because the test is for the key
    // and not for the text.
    if (it == StateRef().descriptions.end()) return false;
    description = it->second;
    return true;
}
std::string InstanceKind(const std::string& kind, int instance)
{
    const std::string own = kind + "#" + std::to_string(instance);
    std::lock_guard<std::mutex> g(Lock());
    const State& s = StateRef();
    // One entry under the instance key is enough to choose it for all the hooks. If "processor#2"
    // has only an own dialog, the key is "processor#2", and a description set for plain
    // "processor" is not found under it.
    return s.descriptions.count(own) || s.ownDialogs.count(own) || s.ownDialogAsks.count(own) ? own : kind;
}
bool OwnDialog(const std::string& kind, int& showResult)
{
    std::lock_guard<std::mutex> g(Lock());
    auto it = StateRef().ownDialogs.find(kind);
    if (it == StateRef().ownDialogs.end()) return false;
    // Written only on success; when the kind is not in own-dialog mode the caller's value stays.
    showResult = it->second;
    return true;
}
}

/*
 * Turns a transit into one run of the configured external program. ProcessTransit reduces the
 * white and black list checks to a single alarm code, adds the badge and owner found for the
 * plate, and hands everything to the program as arguments. It waits for the program to end or be
 * killed. A missing program or a failed run is only printed; the transit still returns 0.
 */
#include "MyProcessor.h"

#include <cstdio>

#include "PlateList.h"
#include "TaskArguments.h"
#include "Utf8Text.h"
#include "platform/Paths.h"
#include "platform/ProcessRunner.h"

namespace taskhook {

namespace {
std::string Utf8(const wxString& s) { return ToUtf8(s); }
} // namespace

MyProcessor::MyProcessor(std::string programFolder, Clock& clock)
    : programFolder_(std::move(programFolder)), clock_(clock) {}

// Normalises the stored settings in place, so GetSettings describes the normalised values from
// then on.
int MyProcessor::Start(PluginStartArgs)
{
    NormaliseSettings(settings_);
    return 0;
}

std::string MyProcessor::CommandPath() const
{
    const std::string command = ToSlashes(Utf8(settings_.command));
    // An empty command stays empty instead of turning into the program folder; ProcessTransit
    // takes it as nothing to run.
    if (command.empty() || IsAbsolutePath(command)) return command;
    return JoinPath(programFolder_, command);
}

int MyProcessor::ProcessTransit(TransitArgs args)
{
    const std::string plate = Utf8(args.plate);
    printf("UPDATE POSTPROC PLATE:%s\n", plate.c_str());
    const PlateList list(JoinPath(programFolder_, "Dazivezi.vu"));
    TransitCall call;
    call.plate = plate;
    call.imageFile = Utf8(args.imageFile);
    call.integratorName = Utf8(args.integratorName);
    call.laneId = args.laneId;
    call.siteId = args.placeId;
    call.direction = settings_.direction;
    // Stays -1 when no check assigns a code, so the program can tell this from 0, a valid white
    // list entry.
    call.alarm = -1;
    if (settings_.checkWhite) {
        printf("CHECKWHITE\n");
        // Check gives 0 for no match, 1 for a valid entry and 2 for an expired one. A list that
        // cannot be read also gives 0, so the plate then gets the not-in-white code.
        switch (list.Check(plate, 0, settings_.whiteTolerance)) {
        case 0: call.alarm = settings_.notInWhiteCode; break;
        case 1: call.alarm = 0; break;
        default: call.alarm = settings_.expiredWhiteCode; break;
        }
    }
    if (settings_.checkBlack) {
        printf("CHECK BLACK\n");
        // Runs after the white check on purpose of order: a black list match replaces its code,
        // while no match leaves it as it was.
        if (list.Check(plate, 1, settings_.blackTolerance) != 0) call.alarm = settings_.blackCode;
    }
    printf("CHECK BADGE\n");
    PlateList::Owner owner;
    // Done even with both checks off. It searches white and black entries alike, with the white
    // tolerance.
    if (list.LookUpBadge(plate, settings_.whiteTolerance, owner)) {
        call.badge = owner.badge;
        call.ownerName = owner.name;
        call.note = owner.note;
    }
    std::string first, last;
    SplitOwnerName(call.ownerName, first, last);
    printf("BADGE: %d NAME:%s %s NOTE:%s\n", call.badge, first.c_str(), last.c_str(), call.note.c_str());
    const std::string program = CommandPath();
    if (!program.empty() && FileExists(program)) {
        printf("LAUNCH EXTCOM\n");
        const std::vector<std::string> argv = BuildArguments(program, call, Utf8(settings_.additional));
        printf("EXTERNAL COMMAND: %s\n", CommandLineText(argv).c_str());
        // Sends the buffered lines out before a call that can block for up to 10 seconds.
        fflush(stdout);
        const ProcessOutcome r = RunProcess(argv, kRunLimitMs, &clock_);
        if (!r.started) printf("EXTERNAL COMMAND NOT STARTED: %s\n", r.error.c_str());
        if (r.timedOut) printf("EXTERNAL COMMAND KILLED after %d ms: %s\n", kRunLimitMs, program.c_str());
    } else {
        printf("COMMAND DOES NOT EXIST\n");
    }
    fflush(stdout);
    return 0;
}

} // namespace taskhook

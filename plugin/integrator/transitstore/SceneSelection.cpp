/*
 * Turns a read time into evenly spaced target moments and picks the closest captured frame for
 * each, earliest target first.
 */
#include "SceneSelection.h"

#include <cstdint>

namespace {

// The frame nearest the target, strictly closer than the ceiling; the earlier on ties.
bool Nearest(const std::vector<wxDateTime>& times, const wxDateTime& target, std::int64_t ceilingMs, size_t& best)
{
    std::int64_t bestDiff = ceilingMs;
    bool found = false;
    for (size_t i = 0; i < times.size(); ++i) {
        // Skipped without renumbering, so best remains an index into the caller's list.
        if (!times[i].IsValid()) continue;
        std::int64_t d = (times[i] - target).GetMilliseconds().GetValue();
        if (d < 0) d = -d;
        if (d < bestDiff) {
            bestDiff = d;
            best = i;
            found = true;
        }
    }
    return found;
}

} // namespace

std::vector<SceneTarget> SelectSceneFrames(const std::vector<wxDateTime>& times, const wxDateTime& readTime,
                                           int preFrames, int postFrames, int delayMs)
{
    std::vector<SceneTarget> out;
    if (!readTime.IsValid()) return out;
    auto add = [&](std::int64_t offsetMs, int number, std::int64_t ceiling) {
        size_t best = 0;
        if (Nearest(times, readTime + wxTimeSpan::Milliseconds(offsetMs), ceiling, best))
            out.push_back(SceneTarget{best, number});
    };
    // With 2 pre frames, 1 post frame and 500 ms, the targets lie at -1000, -500, 0 and +500 ms
    // and are numbered 1 to 4. A target without a frame leaves its number unused. The ceilings are
    // in milliseconds, about 17 minutes for pre frames and far wider for the others.
    for (int d = 0; d < preFrames; ++d)
        add(-static_cast<std::int64_t>(preFrames - d) * delayMs, d + 1, 999999);
    add(0, preFrames + 1, 99999999);
    for (int d = 0; d < postFrames; ++d)
        add(static_cast<std::int64_t>(d + 1) * delayMs, preFrames + d + 2, 999999999);
    return out;
}

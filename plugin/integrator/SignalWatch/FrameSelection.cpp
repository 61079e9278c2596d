/*
 * Turns a transit time into target times and takes the valid frame closest to each. Targets run
 * from the earliest through the transit to the latest, and each one's file index and position come
 * from its slot, so a target without a frame leaves a gap in the numbering and does not shift the
 * rest.
 */
#include "FrameSelection.h"

#include <cstdint>

namespace signalwatch {

namespace {

std::int64_t AbsMs(const wxDateTime& a, const wxDateTime& b)
{
    const std::int64_t d = (a - b).GetMilliseconds().GetValue();
    return d < 0 ? -d : d;
}

bool Nearest(const std::vector<wxDateTime>& times, const wxDateTime& target, std::int64_t bound, size_t& out)
{
    bool found = false;
    std::int64_t best = 0;
    for (size_t i = 0; i < times.size(); ++i) {
        if (!times[i].IsValid()) continue;
        const std::int64_t d = AbsMs(times[i], target);
        // The bound is exclusive.
        if (d >= bound) continue;
        if (!found || d < best) {
            best = d;
            out = i;
            found = true;
        }
    }
    return found;
}

}  // namespace

std::vector<SaveTarget> SelectSaveFrames(const std::vector<wxDateTime>& times, const wxDateTime& transit, int pre,
                                         int post, int delayMs)
{
    std::vector<SaveTarget> out;
    if (!transit.IsValid()) return out;
    auto add = [&](const wxDateTime& target, std::int64_t bound, int fileIndex, int position) {
        size_t i = 0;
        if (Nearest(times, target, bound, i)) out.push_back(SaveTarget{i, fileIndex, position});
    };
    // With pre 2 and delayMs 500 the targets lie 1000 and 500 ms before the transit.
    for (int k = 0; k < pre; ++k)
        add(transit - wxTimeSpan::Milliseconds(static_cast<long long>(pre - k) * delayMs), 999999LL, k + 1, k);
    add(transit, 99999999LL, pre + 1, pre);
    for (int k = 0; k < post; ++k)
        add(transit + wxTimeSpan::Milliseconds(static_cast<long long>(k + 1) * delayMs), 999999999LL, pre + k + 2,
            pre + k + 1);
    return out;
}

double RoundedYellowSeconds(long long duration)
{
    const long long q = duration / 500;
    long long r = q * 500;
    // 1250 leaves 250 and stays 1.0; 1251 becomes 1.5.
    if (duration - r > 250) r += 500;
    return r / 1000.0;
}

}  // namespace signalwatch

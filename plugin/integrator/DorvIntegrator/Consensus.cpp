#include "Consensus.h"

int CountUnmatchedChars(const wxString& a, const wxString& b)
{
    wxString copy = b;
    int count = 0;
    for (wxString::const_iterator it = a.begin(); it != a.end(); ++it) {
        if (copy.empty()) {
            ++count;
            continue;
        }
        const size_t at = copy.find(*it);
        if (at == wxString::npos)
            ++count;
        else
            copy[at] = '-';
    }
    return count;
}

wxString FindConsensus(const std::vector<BufferedRead>& reads, const ConsensusRules& rules,
                       std::vector<PlateGroup>& history, std::int32_t sinceLastTransitMs, int& direction)
{
    std::vector<PlateGroup> groups;
    for (const BufferedRead& r : reads) {
        bool found = false;
        for (PlateGroup& g : groups) {
            if (g.plate == r.plate) {
                ++g.count;
                found = true;
                break;
            }
        }
        if (!found) groups.push_back(PlateGroup{r.plate, 1});
    }
    if (groups.empty()) return wxString();

    const PlateGroup* winner = nullptr;
    for (const PlateGroup& g : groups) {
        if (g.count < rules.minRecurrence) continue;
        if (!winner || g.count > winner->count) winner = &g;
    }
    if (!winner) return wxString();

    if (!history.empty() && CountUnmatchedChars(winner->plate, history.front().plate) <= rules.minCharDifference &&
        sinceLastTransitMs >= 0 &&
        static_cast<std::int64_t>(sinceLastTransitMs) <= static_cast<std::int64_t>(rules.samePlateTimeoutSeconds) * 1000) {
        return wxString();
    }

    if (direction == 2) {
        std::vector<int> centres;
        for (const BufferedRead& r : reads)
            if (CountUnmatchedChars(r.plate, winner->plate) <= 1) centres.push_back(r.centreY);
        if (centres.size() >= 2) direction = centres.back() - centres.front() < 0 ? 1 : 0;
    }

    const PlateGroup win = *winner;
    history.assign(1, win);
    return win.plate;
}

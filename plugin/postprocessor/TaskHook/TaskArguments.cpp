/*
 * Turns one transit into the argument vector of the external program and into a quoted line for
 * the console. BuildArguments passes the owner's name and the additional text through the two
 * splitting helpers and sets their results at fixed positions. CommandLineText reads the finished
 * vector by those same positions, so a change of order in one must be matched in the other.
 */
#include "TaskArguments.h"

#include <algorithm>

namespace taskhook {

void SplitOwnerName(const std::string& name, std::string& first, std::string& last)
{
    const size_t space = name.find(' ');
    // A leading space does not split: " Anna Rossi" stays whole and ends as "_Anna_Rossi" with an
    // empty last name.
    if (space != std::string::npos && space != 0) {
        first = name.substr(0, space);
        last = name.substr(space + 1);
    } else {
        first = name;
        last.clear();
    }
    // The first part can hold spaces only when the name began with one; otherwise it was cut
    // before them.
    std::replace(first.begin(), first.end(), ' ', '_');
    std::replace(last.begin(), last.end(), ' ', '_');
}

std::vector<std::string> SplitTokens(const std::string& text)
{
    std::vector<std::string> out;
    size_t pos = 0;
    while (pos < text.size()) {
        const size_t start = text.find_first_not_of(' ', pos);
        if (start == std::string::npos) break;
        const size_t end = text.find(' ', start);
        out.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        pos = end == std::string::npos ? text.size() : end;
    }
    return out;
}

std::vector<std::string> BuildArguments(const std::string& program, const TransitCall& t,
                                        const std::string& additional)
{
    std::string first, last;
    SplitOwnerName(t.ownerName, first, last);
    std::vector<std::string> argv = {program,
                                     t.plate,
                                     t.imageFile,
                                     std::to_string(t.alarm),
                                     t.integratorName,
                                     std::to_string(t.laneId),
                                     std::to_string(t.siteId),
                                     std::to_string(t.direction),
                                     std::to_string(t.badge),
                                     first,
                                     last,
                                     t.note};
    // These land from index 12 on, where CommandLineText starts its loop over the extra tokens.
    for (const std::string& token : SplitTokens(additional)) argv.push_back(token);
    return argv;
}

std::string CommandLineText(const std::vector<std::string>& a)
{
    // %s "%s" "%s" %d "%s" %d %d %d %d "%s" "%s" "%s" %s
    if (a.size() < 12) return std::string();
    std::string line = a[0] + " \"" + a[1] + "\" \"" + a[2] + "\" " + a[3] + " \"" + a[4] + "\" " + a[5] + " " +
                       a[6] + " " + a[7] + " " + a[8] + " \"" + a[9] + "\" \"" + a[10] + "\" \"" + a[11] + "\" ";
    // The fixed part already ends in a space, so the first token brings only its quotes and later
    // ones a space as well.
    for (size_t i = 12; i < a.size(); ++i) line += (i > 12 ? " \"" : "\"") + a[i] + "\"";
    return line;
}

} // namespace taskhook

#pragma once
// What the external program receives for one transit, and the console line that shows it.
#include <string>
#include <vector>

namespace taskhook {

struct TransitCall {
    std::string plate, imageFile, integratorName;
    int alarm = -1;
    int laneId = 0;
    int siteId = 0;
    int direction = 0;
    int badge = 0;
    std::string ownerName = "Unknown";
    std::string note = "Unknown";
};

// Split at the first space unless it is the first character; every space of both parts
// becomes "_".
void SplitOwnerName(const std::string& name, std::string& first, std::string& last);
// Tokens separated by runs of spaces; no empty tokens.
std::vector<std::string> SplitTokens(const std::string& text);
// argv: program, plate, image, alarm, integrator, lane, site, direction, badge, first
// name, last name, note, then the additional tokens.
std::vector<std::string> BuildArguments(const std::string& program, const TransitCall& t,
                                        const std::string& additional);
// The same as one line, quoted as the console shows it (never run through a shell).
std::string CommandLineText(const std::vector<std::string>& argv);

} // namespace taskhook

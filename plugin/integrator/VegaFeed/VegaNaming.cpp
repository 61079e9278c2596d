/*
 * Works out a pushed read's picture name and direction with plain string functions that keep no
 * state.
 */
#include "VegaNaming.h"

std::vector<std::string> SplitPieces(const std::string& text)
{
    std::vector<std::string> pieces;
    size_t at = 0;
    for (;;) {
        const size_t dash = text.find('-', at);
        if (dash == std::string::npos) {
            if (at < text.size()) pieces.push_back(text.substr(at));
            break;
        }
        pieces.push_back(text.substr(at, dash - at));
        at = dash + 1;
    }
    return pieces;
}

std::string VegaImageId(const std::string& imageId, const std::string& plate, const std::string& date,
                        const std::string& time)
{
    if (!imageId.empty()) return imageId;
    std::vector<std::string> d = SplitPieces(date), t = SplitPieces(time);
    // Padding makes every index below valid and drops surplus pieces: the time 10-11 becomes 10,
    // 11 and two empty pieces, so it ends the name as 10_11__.
    d.resize(3);
    t.resize(4);
    return plate + "-" + d[0] + "_" + d[1] + "_" + d[2] + "_" + t[0] + "_" + t[1] + "_" + t[2] + "_" + t[3];
}

int VegaOutgoing(const std::string& direction) { return direction == "Outgoing" || direction == "1" ? 1 : 0; }

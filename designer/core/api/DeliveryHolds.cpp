/*
 * Counts the running holders of each (site, bound) pair in one map behind a mutex. Construction
 * adds one, destruction takes one away, and the entry goes with its last holder.
 */
#include "DeliveryHolds.h"

#include <algorithm>
#include <map>
#include <mutex>

namespace {

std::mutex holdsMutex;
// (site, bound) -> holders; two instances of one processor type hold the same pair.
std::map<std::pair<int, int>, int>& Holds()
{
    static std::map<std::pair<int, int>, int> holds;
    return holds;
}

} // namespace

DeliveryHold::DeliveryHold(int site, int below) : siteId(site), syncroBelow(below)
{
    std::lock_guard<std::mutex> lock(holdsMutex);
    ++Holds()[{siteId, syncroBelow}];
}

DeliveryHold::~DeliveryHold()
{
    std::lock_guard<std::mutex> lock(holdsMutex);
    auto& holds = Holds();
    const auto it = holds.find({siteId, syncroBelow});
    if (it != holds.end() && --it->second == 0) holds.erase(it);
}

// With holds below 2 and below 3 on one site the answer is 3, and 2 once the second ends.
int DeliveryHold::AwaitedBelow(int site)
{
    std::lock_guard<std::mutex> lock(holdsMutex);
    int below = 0;
    for (const auto& [key, count] : Holds())
        if (key.first == site && count > 0) below = std::max(below, key.second);
    return below;
}

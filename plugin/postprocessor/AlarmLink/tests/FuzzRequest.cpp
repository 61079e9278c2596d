// Any request text, with an event list: planning must neither crash nor read out of bounds.
#include <cstddef>
#include <cstdint>
#include <string>

#include "AlarmLinkRequest.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const alarmlink::AlarmLinkSettings settings;
    static const std::vector<alarmlink::AlarmLinkEvent> events = {
        {"GATE", 7, "gate open", "10.0.0.1"}, {" gate ", 8, "", ""}, {"", 0, "", ""}};
    const std::string text = std::string(reinterpret_cast<const char*>(data), size) + "\n";
    const auto steps = alarmlink::PlanRequest(text, settings, events);
    (void)steps;
    return 0;
}

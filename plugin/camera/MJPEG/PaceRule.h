#pragma once
// The pause after each decoded frame, adjusted every 5 s so that decoding follows the
// camera's maximum frame rate.
#include <cstdint>

class PaceRule {
public:
    static constexpr unsigned kInitialPauseMs = 100;
    static constexpr unsigned kFloorMs = 5;
    static constexpr std::uint32_t kAdjustEveryMs = 5000;

    explicit PaceRule(std::uint32_t now) : lastAdjust_(now) {}

    // Counts one decoded frame at 'now' and returns the pause to take after it.
    unsigned OnFrame(std::uint32_t now, int maxFps);
    unsigned pause() const { return pause_; }

private:
    unsigned pause_ = kInitialPauseMs;
    unsigned frames_ = 0;
    std::uint32_t lastAdjust_;
};

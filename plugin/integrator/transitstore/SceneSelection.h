#pragma once
// Which scene frames show a transit: pre frames before the read, one at the read, post
// frames after it, "delay" ms apart, each the buffered frame captured nearest its target.
#include <vector>
#include <wx/datetime.h>

struct SceneTarget {
    size_t frame;      // index into the scene frames
    int imageNumber;   // 1 .. pre + post + 1
};

// captureTimes: the scene frames in buffer order. Targets with no frame near enough give
// nothing; one frame may serve several targets.
std::vector<SceneTarget> SelectSceneFrames(const std::vector<wxDateTime>& captureTimes, const wxDateTime& readTime,
                                           int preFrames, int postFrames, int delayMs);

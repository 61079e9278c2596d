#pragma once
// Drawing a detection area on the live view with four clicks: a horizontal top side
// (corners 1 and 2) and a horizontal bottom side (corners 3 and 4). The first click fixes
// corner 1 and adds a moving corner that follows the mouse; each further click fixes the
// moving corner and adds a new one; the click after the fourth corner asks whether to add
// the area. Pure: the caller holds the area lock while points change, and asks the
// question with no lock held.
#include <vector>

#include "TriggerRecord.h"

namespace trigger {

class AreaDrawing {
public:
    enum class Click {
        Started,       // a new area: the caller has dropped the area images and cleared the flag
        CornerFixed,   // the moving corner stays; a new one follows the mouse
        AskToAdd,      // four corners: ask "Add detection area?" and call Finish
    };

    bool drawing() const { return drawing_; }

    // A left-button release at p (per mille). From idle the live points become p, p.
    Click LeftUp(const AreaPoint& p, std::vector<AreaPoint>& live);

    // The mouse moved to p while drawing: the moving corner follows, on the first side's
    // line while the top side is drawn and on the third corner's line for the fourth.
    void Move(AreaPoint p, std::vector<AreaPoint>& live) const;

    // The answer to "Add detection area?": the new live area flag (0 after No, which also
    // empties the points). Drawing ends either way.
    int Finish(bool yes, std::vector<AreaPoint>& live);

    // Drawing given up (the dialog closes): back to idle.
    void Cancel() { drawing_ = false; }

private:
    bool drawing_ = false;
};

}  // namespace trigger

/*
 * Walks the BOARD blocks of a pin text and hands the values of the watched pins to the callbacks
 * as it meets them, so the steps run in text order.
 */
#include "PinStateScan.h"

#include "TaggedText.h"

namespace phasegate {

namespace {
void ScanPins(const wxString& board, int pin, const std::function<void(int)>& step)
{
    if (pin < 0) return;
    ForEachTagBlock(board, "PIN", [&](const wxString& entry) {
        // A missing number reads as 0, so without this check an entry lacking its ID would pass
        // for pin 0.
        if (!HasTagElement(entry, "ID") || !HasTagElement(entry, "VALUE")) return;
        if (GetTagInt(entry, "ID") != pin) return;
        step(GetTagInt(entry, "VALUE"));
    });
}
}  // namespace

void ScanPinStates(const wxString& text, const PinWatch& watch, const std::function<void(int)>& red,
                   const std::function<void(int)>& yellow)
{
    ForEachTagBlock(text, "BOARD", [&](const wxString& board) {
        if (!HasTagElement(board, "NAME")) return;
        const wxString name = GetTagValue(board, "NAME");
        if (name == watch.redBoard) ScanPins(board, watch.redPin, red);
        // No else here: both lamps may sit on the same board.
        if (name == watch.yellowBoard) ScanPins(board, watch.yellowPin, yellow);
    });
}

}  // namespace phasegate

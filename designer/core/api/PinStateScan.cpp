/*
 * Walks the BOARD blocks of a pin text and hands each matching pin's value to a callback.
 * ReadPinLamps is such a scan with callbacks that overwrite one lamp each, so later entries win.
 */
#include "PinStateScan.h"

#include "TaggedText.h"

namespace {
void ScanPins(const wxString& board, int pin, const std::function<void(int)>& step)
{
    if (pin < 0) return;
    ForEachTagBlock(board, "PIN", [&](const wxString& entry) {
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
        // Two separate tests, since one board may carry both lamps.
        if (name == watch.redBoard) ScanPins(board, watch.redPin, red);
        if (name == watch.yellowBoard) ScanPins(board, watch.yellowPin, yellow);
    });
}

PinLamps ReadPinLamps(const wxString& text, const PinWatch& watch)
{
    PinLamps lamps;
    ScanPinStates(text, watch, [&](int v) { lamps.red = v; }, [&](int v) { lamps.yellow = v; });
    // Any nonzero value, even a negative one, turns green off.
    lamps.green = lamps.red == 0 && lamps.yellow == 0 ? 1 : 0;
    return lamps;
}

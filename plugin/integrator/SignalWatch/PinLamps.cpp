/*
 * Derives the lamp states from a pin text: a named board block is compared with both configured
 * boards, so one board may carry both pins, and a later matching entry overwrites an earlier one.
 */
#include "PinLamps.h"

#include "TaggedText.h"

namespace signalwatch {

namespace {

// The value of the last entry of pin in a board block, or value unchanged.
void ReadPin(const wxString& board, int pin, int& value)
{
    ForEachTagBlock(board, "PIN", [&](const wxString& entry) {
        if (!HasTagElement(entry, "ID") || !HasTagElement(entry, "VALUE")) return;
        if (GetTagInt(entry, "ID") == pin) value = GetTagInt(entry, "VALUE");
    });
}

}  // namespace

Lamps LampsFromPinText(const wxString& text, const wxString& redBoard, int redPin, const wxString& yellowBoard,
                       int yellowPin)
{
    Lamps l;
    ForEachTagBlock(text, "BOARD", [&](const wxString& board) {
        if (!HasTagElement(board, "NAME")) return;
        const wxString name = GetTagValue(board, "NAME");
        if (name == redBoard) ReadPin(board, redPin, l.red);
        if (name == yellowBoard) ReadPin(board, yellowPin, l.yellow);
    });
    // Without a matching entry both values stay 0 and green is lit; any nonzero value puts it out.
    l.green = l.red == 0 && l.yellow == 0 ? 1 : 0;
    return l;
}

}  // namespace signalwatch

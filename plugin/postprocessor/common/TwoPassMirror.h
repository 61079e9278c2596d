#pragma once
// The plate list mirror of the synchronisation processors, written once for both entry
// types. The master list wins: pass 1 updates every copy row with the master row's key,
// list flag and card, or inserts the master row when none has them; pass 2 deletes every
// copy row whose key and list flag the master no longer holds (cards are not compared, so
// a changed card keeps the old row while the plate stays listed). Keys are plates without
// surrounding white space, in upper case.
#include <string>
#include <vector>

#include <wx/string.h>

inline wxString PlateKey(const wxString& plate)
{
    wxString key = plate;
    key.Trim(true).Trim(false);
    return key.Upper();
}

// Traits: static Key(entry) -> wxString, List(entry) -> int, Card(entry) -> comparable,
// Id(entry) -> int. Writes: Update(copyId, masterEntry), Insert(masterEntry),
// Delete(copyId), and Go() -> false once writing must stop (a lost link).
template <class Traits, class Entry, class Writes>
void MirrorTwoPass(const std::vector<Entry>& master, const std::vector<Entry>& copy, Writes& writes)
{
    std::vector<wxString> masterKeys, copyKeys;
    masterKeys.reserve(master.size());
    copyKeys.reserve(copy.size());
    for (const Entry& e : master) masterKeys.push_back(Traits::Key(e));
    for (const Entry& e : copy) copyKeys.push_back(Traits::Key(e));

    for (size_t m = 0; m < master.size(); ++m) {
        bool matched = false;
        for (size_t c = 0; c < copy.size(); ++c) {
            if (copyKeys[c] == masterKeys[m] && Traits::List(copy[c]) == Traits::List(master[m]) &&
                Traits::Card(copy[c]) == Traits::Card(master[m])) {
                matched = true;
                if (!writes.Go()) return;
                writes.Update(Traits::Id(copy[c]), master[m]);
            }
        }
        if (!matched) {
            if (!writes.Go()) return;
            writes.Insert(master[m]);
        }
    }
    for (size_t c = 0; c < copy.size(); ++c) {
        bool held = false;
        for (size_t m = 0; m < master.size() && !held; ++m) {
            held = masterKeys[m] == copyKeys[c] && Traits::List(master[m]) == Traits::List(copy[c]);
        }
        if (!held) {
            if (!writes.Go()) return;
            writes.Delete(Traits::Id(copy[c]));
        }
    }
}

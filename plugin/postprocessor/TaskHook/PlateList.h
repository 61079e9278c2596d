#pragma once
// The plate list of the local transit store, read by TaskHook: the white/black list check
// and the owner's badge. Each call opens the file (never creating it) and closes it.
#include <string>

namespace taskhook {

class PlateList {
public:
    // file: the path of "Dazivezi.vu"; busyMs: how long a locked file is waited for.
    explicit PlateList(std::string file, int busyMs = 1000) : file_(std::move(file)), busyMs_(busyMs) {}

    // 0 not found, 1 found (white list: authorised), 2 white-listed but expired. list: 0
    // white, 1 black. A file or table that cannot be read counts as not found.
    int Check(const std::string& plate, int list, int tolerance) const;

    struct Owner {
        int badge = 0;
        std::string name;
        std::string note;
    };
    // True when a row of either list matches: owner then holds its badge, name and note.
    bool LookUpBadge(const std::string& plate, int tolerance, Owner& owner) const;

    const std::string& File() const { return file_; }

private:
    std::string file_;
    int busyMs_;
};

// A tolerance above 8 counts as 0.
int EffectiveTolerance(int tolerance);
// "%Y-%m-%d %H:%M:%S", or with full stops in the time when the text holds one; local time.
bool ParseStop(const std::string& text, long long& epochSeconds);

} // namespace taskhook

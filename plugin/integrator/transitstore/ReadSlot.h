#pragma once
// The latest value of one pushed field with its fresh flag: written by a listener,
// taken by the integrator's result operation.
#include <mutex>
#include <wx/string.h>

class ReadSlot {
public:
    void Store(const wxString& v)
    {
        std::lock_guard<std::mutex> lock(mutex);
        value = v;
        fresh = true;
    }
    // Empty value, flag clear.
    void Empty()
    {
        std::lock_guard<std::mutex> lock(mutex);
        value.clear();
        fresh = false;
    }
    // False, out untouched, when nothing fresh; otherwise copies the value out and, with
    // clear, clears the flag.
    bool Take(wxString& out, bool clear)
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (!fresh) return false;
        out = value;
        if (clear) fresh = false;
        return true;
    }
    // The fresh value replaced by v, or none: what a newer message pushes out untaken.
    bool Replace(const wxString& v, wxString& replaced)
    {
        std::lock_guard<std::mutex> lock(mutex);
        const bool had = fresh;
        if (had) replaced = value;
        value = v;
        fresh = true;
        return had;
    }

private:
    std::mutex mutex;
    wxString value;
    bool fresh = false;
};

struct SlotRect {
    int x = 0, y = 0, width = 0, height = 0;
};

class ReadRectSlot {
public:
    void Store(const SlotRect& r)
    {
        std::lock_guard<std::mutex> lock(mutex);
        rect = r;
        fresh = true;
    }
    void Empty()
    {
        std::lock_guard<std::mutex> lock(mutex);
        rect = SlotRect();
        fresh = false;
    }
    bool Take(SlotRect& out, bool clear)
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (!fresh) return false;
        out = rect;
        if (clear) fresh = false;
        return true;
    }

private:
    std::mutex mutex;
    SlotRect rect;
    bool fresh = false;
};

#pragma once
// Settings texts and frames for the red-light integrator's tests.
#include <string>
#include <vector>

#include <wx/string.h>

#include "PluginArgs.h"

// The text with the value of one key replaced (the key must be there).
inline wxString WithKey(wxString text, const char* key, const wxString& value)
{
    const wxString open = wxString("<") + key + ">", close = wxString("<\\") + key + ">";
    const int a = text.Find(open), b = text.Find(close);
    if (a == wxNOT_FOUND || b == wxNOT_FOUND) return text;
    return text.Mid(0, static_cast<size_t>(a) + open.length()) + value + text.Mid(static_cast<size_t>(b));
}

inline wxString WithKey(const wxString& text, const char* key, int value)
{
    return WithKey(text, key, wxString::Format("%d", value));
}

// A grey RGB frame; the host's bytes for one package.
struct Picture {
    std::vector<unsigned char> bytes;
    int width, height;
    Picture(int w, int h, unsigned char v = 90) : bytes(static_cast<size_t>(w) * h * 3, v), width(w), height(h) {}
    FrameArgs Args(const wxDateTime& time, const char* place = "Incrocio", const char* lane = "Nord")
    {
        FrameArgs a;
        a.data = bytes.data();
        a.width = width;
        a.height = height;
        a.time = time;
        a.laneName = lane;
        a.place = place;
        return a;
    }
};

inline ResultArgs ReadAt(const char* plate, int cx, int cy, int confidence = 80, int w = 40, int h = 20)
{
    ResultArgs r;
    r.plate = wxString::FromUTF8(plate);
    r.x = cx - w / 2;
    r.y = cy - h / 2;
    r.width = w;
    r.height = h;
    r.confidence = confidence;
    r.info = "";
    return r;
}

#pragma once
// The stored result viewer's rules without a window: the order of the pictures, the click
// zoom, and where the picture and the plate crop are drawn.
#include <cstdint>
#include <wx/arrstr.h>
#include <wx/gdicmn.h>
#include <wx/string.h>

// Index 0 is the read's own picture, then the plate pictures, then the scene pictures.
class StoredImageSequence {
public:
    void Set(const wxString& readImage, const wxArrayString& plates, const wxArrayString& scenes);
    int index() const { return index_; }
    int total() const { return 1 + static_cast<int>(plates_.size() + scenes_.size()); }
    void Next();      // wraps to 0 after the last
    void Previous();  // wraps to the last before 0
    wxString CurrentFile() const;
    wxString CounterText() const;   // "IMAGES: %02d/%02d"

private:
    wxString read_;
    wxArrayString plates_, scenes_;
    int index_ = 0;
};

// Click zoom: left doubles (at most kMaxZoom), right halves from 1.9 on, else back to 1;
// clicks in the first second after opening are ignored. The focus point is in per mille
// of the drawn picture.
class ClickZoom {
public:
    static constexpr float kMaxZoom = 16.0f;
    explicit ClickZoom(std::uint32_t openedTick) : opened_(openedTick) {}
    // False when the click was ignored. origin and drawn size are those of the last drawing.
    bool Click(bool left, int mx, int my, std::uint32_t now, wxPoint origin, wxSize drawn);
    void Reset() { zoom = 1.0f; }
    float zoom = 1.0f;
    int focusX = 0, focusY = 0;

private:
    std::uint32_t opened_;
};

// Where the picture goes in a client area of w x h. drawn: the whole zoomed picture's size;
// origin: its top-left corner (after the limits); source: the part of the picture that is
// visible, in picture pixels; target: where that part is drawn. Empty target: nothing drawn.
struct PicturePlacement {
    wxSize drawn;
    wxPoint origin;
    wxRect source;
    wxRect target;
};
PicturePlacement PlacePicture(int pictureWidth, int pictureHeight, int w, int h, float zoom, int focusX,
                              int focusY);
// The plate crop's place in the band below the picture; empty when nothing is drawn.
wxRect PlaceCrop(int cropWidth, int cropHeight, int w, int h);
// The read's box clipped to the picture; empty when they do not overlap.
wxRect ClipBox(int x, int y, int width, int height, int pictureWidth, int pictureHeight);

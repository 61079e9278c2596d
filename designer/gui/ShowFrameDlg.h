#pragma once
// The stored result viewer: the read's picture with its plate cut out, then every picture
// the site database keeps for that plate within 10 s of the read, one at a time, with a
// counter and a click zoom. The database is asked once, on a worker thread, so the
// dialog answers at once; the counter grows when the answer arrives.
#include <cstdint>
#include <memory>
#include <mutex>

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/image.h>
#include <wx/stattext.h>

#include "LPRPackage.h"
#include "StoredImageNav.h"

class Clock;
class wxThreadEvent;

class ShowFrameDlg : public wxDialog {
public:
    ShowFrameDlg(wxWindow* parent, const LPRPackage& read, Clock* clock = nullptr);
    ~ShowFrameDlg() override;

    // True once the database look-up has answered (or there was nothing to ask).
    bool LookupDone() const { return lookupDone_; }
    const StoredImageSequence& sequence() const { return sequence_; }
    const ClickZoom& zoom() const { return zoom_; }
    wxString currentFile() const { return currentFile_; }
    const wxImage& plateCrop() const { return crop_; }
    const wxImage& picture() const { return picture_; }
    wxStaticText* counter = nullptr;
    wxButton* previous = nullptr;
    wxButton* next = nullptr;

    // The picture as it is painted in a client area of w x h.
    wxBitmap Render(int w, int h);

    void OnButton(wxCommandEvent& event);
    void OnMouseUp(wxMouseEvent& event);

private:
    struct Lookup;
    void StartLookup();
    void OnLookupDone(wxThreadEvent& event);
    void LoadCurrent();
    void OnPaint(wxPaintEvent& event);
    void OnSize(wxSizeEvent& event);

    LPRPackage read_;
    wxString currentFile_;
    StoredImageSequence sequence_;
    ClickZoom zoom_;
    Clock* clock_;
    std::mutex pictureLock_;
    wxImage picture_;
    wxImage crop_;
    wxPoint lastOrigin_;
    wxSize lastDrawn_;
    bool lookupDone_ = false;
    std::shared_ptr<Lookup> lookup_;
};

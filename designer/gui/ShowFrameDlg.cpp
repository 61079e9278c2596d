/*
 * Shows the picture of one plate read with its cropped box and lets the user page through further
 * pictures found in the database. The constructor loads the read's own picture at once and starts
 * a detached worker for the lookup, whose result comes back as a posted message and extends the
 * sequence. Buttons change the current file and clicks change the zoom; both then ask for a
 * repaint, and Render builds the whole view anew. The dialog and its worker share just the Lookup
 * record, under its lock.
 */
#include "ShowFrameDlg.h"

#include <cstdio>
#include <thread>

#include <wx/dcbuffer.h>
#include <wx/dcmemory.h>
#include <wx/filename.h>
#include <wx/log.h>

#include "MessageIds.h"
#include "Project.h"
#include "SiteConnection.h"
#include "TransitWriter.h"
#include "platform/Tick.h"

namespace {
const int kNextId = 6000;
const int kPreviousId = 6001;
const int kLookupDoneId = 1;
}

// Shared with the worker: the dialog may be gone when the answer comes.
struct ShowFrameDlg::Lookup {
    std::mutex lock;
    // Null once the dialog is being destroyed; read and written under lock.
    wxEvtHandler* receiver = nullptr;
    wxArrayString plates, scenes;
};

ShowFrameDlg::ShowFrameDlg(wxWindow* parent, const LPRPackage& read, Clock* clock)
    : wxDialog(parent, wxID_ANY, "Frame", wxDefaultPosition, wxSize(500, 500),
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxMINIMIZE_BOX | wxMAXIMIZE_BOX | wxRESIZE_BORDER, "name"),
      read_(read),
      currentFile_(read.imageFile),
      zoom_((clock ? *clock : Clock::System()).Tick()),
      clock_(clock ? clock : &Clock::System())
{
    // wxAutoBufferedPaintDC in OnPaint requires this background style.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    // Until the lookup answers, the sequence holds the read's own picture alone, so the counter
    // and the buttons already have something to work on.
    sequence_.Set(read_.imageFile, wxArrayString(), wxArrayString());

    if (wxFileName::FileExists(read_.imageFile)) {
        // Keeps wxWidgets from showing its own error message when the picture cannot be decoded;
        // the IsOk test deals with that case.
        wxLogNull quiet;
        picture_.LoadFile(read_.imageFile, wxBITMAP_TYPE_ANY);
        if (picture_.IsOk()) {
            std::printf("ROIIMG %d %d %d %d W:%d H:%d\n", read_.box[0], read_.box[1] + picture_.GetHeight() / 10,
                        read_.box[2], read_.box[3], picture_.GetWidth(), picture_.GetHeight());
            std::fflush(stdout);
            const wxRect box = ClipBox(read_.box[0], read_.box[1], read_.box[2], read_.box[3], picture_.GetWidth(),
                                       picture_.GetHeight());
            // The crop is taken once, from the read's own picture, and stays on view while the
            // user pages through the others.
            if (!box.IsEmpty()) crop_ = picture_.GetSubImage(box);
        }
    }

    previous = new wxButton(this, kPreviousId, "<<");
    next = new wxButton(this, kNextId, ">>");
    counter = new wxStaticText(this, wxID_ANY, sequence_.CounterText(), wxDefaultPosition, wxDefaultSize,
                               wxALIGN_CENTRE_HORIZONTAL | wxST_NO_AUTORESIZE);
    counter->SetFont(wxFont(14, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL));
    counter->SetForegroundColour(*wxWHITE);
    counter->SetBackgroundColour(*wxBLACK);

    Bind(wxEVT_BUTTON, &ShowFrameDlg::OnButton, this, kNextId);
    Bind(wxEVT_BUTTON, &ShowFrameDlg::OnButton, this, kPreviousId);
    Bind(wxEVT_PAINT, &ShowFrameDlg::OnPaint, this);
    Bind(wxEVT_SIZE, &ShowFrameDlg::OnSize, this);
    Bind(wxEVT_LEFT_UP, &ShowFrameDlg::OnMouseUp, this);
    Bind(wxEVT_RIGHT_UP, &ShowFrameDlg::OnMouseUp, this);
    Bind(DORV_EVT_MESSAGE, &ShowFrameDlg::OnLookupDone, this, kLookupDoneId);
    SetSize(500, 500);
    CentreOnScreen();
    StartLookup();
}

ShowFrameDlg::~ShowFrameDlg()
{
    // Waits for a worker that is just posting its message; one that comes later finds receiver
    // null and drops its result.
    std::lock_guard<std::mutex> l(lookup_->lock);
    lookup_->receiver = nullptr;
}

void ShowFrameDlg::StartLookup()
{
    // Created before the early return below, because the destructor locks through lookup_ even
    // when no worker was started.
    lookup_ = std::make_shared<Lookup>();
    lookup_->receiver = this;
    SiteSettings site;
    {
        wxMutexLocker l(TheProject.siteSettingsMutex);
        site = TheProject.siteSettings;
    }
    // A server name of three characters or fewer, the empty one included, counts as no database:
    // the lookup is finished at once and the sequence stays as it is.
    if (site.dbServer.length() < 4) {
        lookupDone_ = true;
        return;
    }
    // The worker owns copies of everything it reads; it outlives the dialog if it must.
    std::thread([lookup = lookup_, site, plate = read_.plate, time = read_.time]() {
        wxArrayString plates, scenes;
        {
            TransitWriter writer;
            if (writer.Connect(BuildSiteConnectionString(site)) == 1)
                writer.QueryImages(plate, time, plates, scenes);
            writer.Disconnect();
        }
        // Taken after the database work, so closing the dialog does not wait for a slow server. It
        // is held until the message is posted, so the receiver cannot be destroyed between the
        // test and the post. A failed connection also posts, with empty lists, and the lookup
        // still ends.
        std::lock_guard<std::mutex> l(lookup->lock);
        if (!lookup->receiver) return;
        lookup->plates = plates;
        lookup->scenes = scenes;
        PostDorvMessage(lookup->receiver, kLookupDoneId, 0);
    }).detach();
}

void ShowFrameDlg::OnLookupDone(wxThreadEvent&)
{
    {
        std::lock_guard<std::mutex> l(lookup_->lock);
        // Read before Set replaces the list. If the old index was 2 and the new total is 5, the
        // loop steps forward until 2 is reached; an index beyond the new total is not looked for,
        // since the loop might then not end.
        const int index = sequence_.index();
        sequence_.Set(read_.imageFile, lookup_->plates, lookup_->scenes);
        // The user may have moved on meanwhile: keep the picture shown.
        while (sequence_.index() != index && index < sequence_.total()) sequence_.Next();
    }
    lookupDone_ = true;
    counter->SetLabel(sequence_.CounterText());
}

void ShowFrameDlg::OnButton(wxCommandEvent& event)
{
    if (event.GetId() == kNextId) sequence_.Next();
    else sequence_.Previous();
    // The zoom and its focus belong to the picture being left.
    zoom_.Reset();
    counter->SetLabel(sequence_.CounterText());
    currentFile_ = sequence_.CurrentFile();
    LoadCurrent();
    Refresh(false);
}

void ShowFrameDlg::LoadCurrent()
{
    std::lock_guard<std::mutex> l(pictureLock_);
    // Cleared first, so a file that is missing or cannot be read leaves the area black instead of
    // showing the previous picture under the new counter.
    picture_ = wxImage();
    if (wxFileName::FileExists(currentFile_)) {
        wxLogNull quiet;
        picture_.LoadFile(currentFile_, wxBITMAP_TYPE_ANY);
    }
}

void ShowFrameDlg::OnMouseUp(wxMouseEvent& event)
{
    const bool left = event.GetEventType() == wxEVT_LEFT_UP;
    // The click is judged against the origin and size stored by the last Render, that is, against
    // what the user saw. False means that nothing changed, so no repaint is needed.
    if (!zoom_.Click(left, event.GetX(), event.GetY(), clock_->Tick(), lastOrigin_, lastDrawn_)) return;
    if (left)
        std::printf("ZOOMF:%.2f WIMG:%d HIMG:%d STX:%d STY:%d PX:%d PY:%d XIMGST:%d YIMGST:%d\n", zoom_.zoom,
                    lastDrawn_.x, lastDrawn_.y, zoom_.focusX, zoom_.focusY, event.GetX(), event.GetY(),
                    lastOrigin_.x, lastOrigin_.y);
    Refresh(false);
}

wxBitmap ShowFrameDlg::Render(int w, int h)
{
    // A bitmap of zero width or height is invalid, so a collapsed window still gets one pixel each
    // way.
    wxBitmap bitmap(std::max(w, 1), std::max(h, 1), 24);
    wxMemoryDC dc(bitmap);   // deselected before the bitmap is returned
    dc.SetBackground(*wxBLACK_BRUSH);
    dc.Clear();
    std::lock_guard<std::mutex> l(pictureLock_);
    if (picture_.IsOk()) {
        const PicturePlacement p = PlacePicture(picture_.GetWidth(), picture_.GetHeight(), w, h, zoom_.zoom,
                                                zoom_.focusX, zoom_.focusY);
        if (!p.target.IsEmpty()) {
            lastOrigin_ = p.origin;
            lastDrawn_ = p.drawn;
            // Cutting out the source part before scaling keeps the work to what is shown, even at
            // a high zoom.
            const wxImage part = picture_.GetSubImage(p.source).Scale(p.target.width, p.target.height);
            dc.DrawBitmap(wxBitmap(part), p.target.x, p.target.y);
        }
    }
    // Drawn after the picture, so the crop lies on top where they overlap.
    if (crop_.IsOk()) {
        const wxRect r = PlaceCrop(crop_.GetWidth(), crop_.GetHeight(), w, h);
        if (!r.IsEmpty()) dc.DrawBitmap(wxBitmap(crop_.Scale(r.width, r.height)), r.x, r.y);
    }
    dc.SelectObject(wxNullBitmap);
    return bitmap;
}

void ShowFrameDlg::OnPaint(wxPaintEvent&)
{
    int w, h;
    GetClientSize(&w, &h);
    // The controls are placed from the client size at each paint. At a width of 500, the next
    // button spans 440 to 490 and the counter 150 to 350.
    previous->SetSize(5, 5, 50, 25);
    next->SetSize(w - 60, 5, 50, 25);
    counter->SetSize(w / 2 - 100, 10, 200, 20);
    wxAutoBufferedPaintDC dc(this);
    dc.DrawBitmap(Render(w, h), 0, 0);
}

void ShowFrameDlg::OnSize(wxSizeEvent& event)
{
    // The placement of picture and crop depends on the window size, so the whole area is redrawn.
    Refresh(false);
    event.Skip();
}

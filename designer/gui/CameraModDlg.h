#pragma once
// The streaming settings of one camera: port, WS-Discovery, frame rate, bit rate and frame
// size of its live stream, written into the camera record on "Update Camera" (result 1);
// "Exit" (0) changes nothing. The camera pane halts the project around it.
#include <wx/dialog.h>

class wxButton;
class wxPropertyGrid;
struct Camera;

class CameraModDlg : public wxDialog {
public:
    enum { ID_GRID = 6076, ID_UPDATE = 6045, ID_EXIT = 6051 };

    CameraModDlg(wxWindow* parent, const wxString& name, const wxPoint& pos, const wxSize& size, Camera& camera);

    wxPropertyGrid* grid = nullptr;
    wxButton* updateButton = nullptr;
    wxButton* exitButton = nullptr;
    Camera& camera;

    struct Rects {
        wxRect grid, update, exit;
    };
    static Rects LayoutRects(int width, int height);

private:
    void CreateGrid();
    void ApplyLayout();
    void OnSize(wxSizeEvent& event);
    void OnButton(wxCommandEvent& event);
};

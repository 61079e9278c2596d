#pragma once
// The video sources pane: lists the project's cameras, adds one from its small grid,
// changes a camera's name and plug-in settings or its streaming settings, removes one, and
// starts and stops a camera's sampling. Every change halts the project first and resumes it
// after; cameras stay stopped until "Start Sampling".
#include <cstdint>
#include <wx/panel.h>

class wxButton;
class wxListCtrl;
class wxListEvent;
class wxPropertyGrid;
class CameraPlugin;
struct Camera;
struct StreamRowValues;

class CameraDlg : public wxPanel {
public:
    enum {
        ID_GRID = 6076,
        ID_LIST = 6080,
        ID_ADD = 6044,
        ID_START = 6059,
        ID_STOP = 6060,
        ID_MODIFY_STREAMING = 6045,
        ID_MODIFY_PARAMETERS = 6046,
        ID_REMOVE = 6047
    };

    CameraDlg(wxWindow* parent, const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
              const wxString& name = "CameraDlg");

    wxPropertyGrid* grid = nullptr;
    wxListCtrl* list = nullptr;
    wxButton* addButton = nullptr;
    wxButton* startButton = nullptr;
    wxButton* stopButton = nullptr;
    wxButton* modifyStreamingButton = nullptr;
    wxButton* modifyParametersButton = nullptr;
    wxButton* removeButton = nullptr;
    std::int32_t selectedId = -1;
    wxString typeName;

    int RefreshList();
    int FillTypeChoices();
    int UpdateSamplingButtons();

    struct Rects {
        wxRect grid, add, list, start, stop, modifyStreaming, modifyParameters, remove;
    };
    static Rects LayoutRects(int width, int height);
    // The pixels of the rows under the grid that are not the list: "Add" and the five buttons.
    static constexpr int kFixedRows = 148;
    // The question of a remove: it names the lanes that go with the camera.
    static wxString RemoveQuestion(std::int32_t cameraId);

private:
    void CreateGrid();
    void ApplyLayout();
    void NotifyCamerasChanged();
    void SetSamplingButtons(bool sampling);
    void AddRecord(const wxString& name, std::int32_t id, const wxString& settings, CameraPlugin* plugin,
                   const StreamRowValues& stream);

    void OnSize(wxSizeEvent& event);
    void OnAddCamera(wxCommandEvent& event);
    void OnRemoveCamera(wxCommandEvent& event);
    void OnModifyCameraPars(wxCommandEvent& event);
    void OnModifyStreaming(wxCommandEvent& event);
    void OnSampling(wxCommandEvent& event);
    void OnSelectCamera(wxListEvent& event);
};

#pragma once
// The one project of the designer: its names and folders, site settings, the six item
// lists, the plug-in managers, the state the worker threads share with the panes, the
// recent results and the access-lock parameters. Reached only through TheProject.
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <opencv2/core.hpp>
#include <wx/string.h>
#include <wx/thread.h>
#include "DorvApi.h"
#include "ItemRecords.h"
#include "LPRPackage.h"
#include "PluginArgs.h"
#include "ProjectLocks.h"
#include "CameraPluginManager.h"
#include "PluginBoardManager.h"
#include "PluginTriggerManager.h"
#include "PluginIntegratorManager.h"
#include "PluginLPRManager.h"
#include "PluginProcessorManager.h"

class wxEvtHandler;

// The delivered value of the DefaultAccessPassword setting.
#define DORV_DEFAULT_ACCESS_PASSWORD "tervakol"
// The designer's own settings, "key=value" lines in startFolder, mode 0600.
constexpr const char* kDesignerSettingsFile = "designer.conf";

class DORV_API Project {
public:
    Project();
    ~Project();
    Project(const Project&) = delete;
    Project& operator=(const Project&) = delete;

    // Access lock (file "apar.dat" in startFolder).
    wxString accessUser;
    wxString accessPassword;              // verifier text, never the password
    std::int32_t accessLock = 0;          // only 1 switches the lock on
    std::uint32_t lastActivityTick = 0;
    std::int32_t accessTimeout = 0;       // hours
    wxMutex activityMutex;                // guards lastActivityTick
    wxString DefaultAccessPassword = DORV_DEFAULT_ACCESS_PASSWORD;   // designer setting
    // The runtime on this machine (designer settings): its system service and program names.
    wxString RuntimeService = "dorvane-runtime.service";
    wxString RuntimeProgram = "dorvane-runtime";
    wxString WatchdogProgram = "dorvwatchdog";
    wxString WizardProgram = "dorvwizard";

    std::int32_t projectOpen = 0;
    wxWindow* mainFrame = nullptr;        // the main window, handed to plug-ins at their start
    wxEvtHandler* mainFrameSink = nullptr;// the main window as receiver of ID_LPR_RESULT
    wxWindow* viewerWindow = nullptr;     // handed to CameraPlugin::Start
    wxEvtHandler* lprEventSink = nullptr; // receives ID_NEW_FRAME from the lane threads
    BoardThread* boardThread = nullptr;   // owned; replaced only by the run control
    wxString startFolder;                 // program folder: plug-ins and "apar.dat"
    wxString projectName;
    wxString projectFolder;               // record files and "templates.xml"
    wxString runtimeAddress;

    wxMutex siteSettingsMutex;            // siteSettings and the four settings after it
    SiteSettings siteSettings;
    std::int32_t useLocalDb = 0;
    std::int32_t syncPeriod = 0;
    std::int32_t storageDays = 0;
    bool whitelist = false;

    std::int32_t viewedCameraId = 0;      // SelectionMutex; -1 for none
    std::int32_t cameraViewIndex = 0;     // viewRingMutex
    cv::Mat cameraViewRing[3];            // viewRingMutex; RGB frames of the viewed camera
    wxMutex viewRingMutex;
    std::uint32_t viewRequestTick = 0;    // viewRingMutex

    std::int32_t shownLaneId = 0;         // SelectionMutex; -1 for none
    std::int32_t laneResultIndex = 0;     // LaneResultMutex, and the five members below
    cv::Mat laneResultRing[3];
    wxString laneResultPlates[3][10];
    cv::Rect laneResultBoxes[3][10];
    std::int32_t laneResultUsed[3][10] = {};
    std::int32_t laneResultHeights[3][10] = {};

    ArrayLane lanes;                      // LanesMutex
    ArrayTrigger triggers;
    ArrayCamera cameras;
    ArrayIntegrator integrators;          // IntegratorsMutex
    ArrayPostProcessor processors;        // ProcessorsMutex
    ArrayBoard boards;                    // BoardsMutex

    std::deque<LPRPackage> recentResults; // ResultsMutex; oldest first
    wxMutex recordsMutex;                 // held by the two renames

    CameraPluginManager cameraManager;
    PluginBoardManager boardManager;
    PluginTriggerManager triggerManager;
    PluginIntegratorManager integratorManager;
    PluginLPRManager lprManager;
    PluginProcessorManager processorManager;

    // Look-ups: exact, case-sensitive, first match; no lock.
    Lane* GetLaneById(std::int32_t id);
    std::int32_t GetLaneIdByName(wxString name);
    Camera* GetCameraById(std::int32_t id);
    std::int32_t GetCameraIdByName(wxString name);
    Trigger* GetTriggerByName(wxString name);
    Integrator* GetIntegratorById(std::int32_t id);
    Integrator* GetIntegratorByName(wxString name);
    PostProcessor* GetPostProcessorByName(wxString name);
    Board* GetBoardById(std::int32_t id);
    Board* FindBoardByName(wxString name);
    // Copies sharing the board's instance; a missing board gives id -1 (named "--" by name).
    Board GetBoardByIdCopy(std::int32_t id);
    Board GetBoardByName(wxString name);

    std::int32_t GetNextLaneId();
    std::int32_t GetNextCameraId();
    std::int32_t GetNextBoardId();
    std::int32_t GetNextIntegratorId();
    std::int32_t GetNextPostProcessorId();
    std::int32_t GetNextTriggerId();

    bool RenameCamera(wxString oldName, wxString newName);
    bool RenameIntegrator(wxString oldName, wxString newName);
    bool RenameTrigger(wxString oldName, wxString newName);

    // The caller holds LanesMutex.
    void RemoveLane(std::int32_t id);
    // Takes LanesMutex itself; the caller must not hold it.
    void RemoveCamera(std::int32_t id);
    // The caller holds IntegratorsMutex.
    void RemoveIntegrator(std::int32_t id);
    void RemoveTrigger(std::int32_t id);
    // The caller holds ProcessorsMutex.
    void RemovePostProcessor(std::int32_t id);
    void Clear();
    // No camera is viewed: the live view's pictures go with it. Takes SelectionMutex and
    // viewRingMutex, one after the other.
    void StopViewingCamera();

    // Create the item's plug-in instance by type, configure, start and file it.
    // AddBoard takes BoardsMutex: the caller must not hold it.
    int AddBoard(std::int32_t id, wxString name, wxString type, wxString settings);
    int AddTrigger(std::int32_t id, wxString name, wxString type, wxString settings);

    // Record files in a folder, projectFolder when none is given. A damaged file is refused
    // whole (-1, nothing added). SaveLane takes LanesMutex and SaveBoard BoardsMutex: callers
    // must not hold them.
    int SaveLane() { return SaveLane(projectFolder); }
    int SaveBoard() { return SaveBoard(projectFolder); }
    int SaveTrigger() { return SaveTrigger(projectFolder); }
    int SaveCamera() { return SaveCamera(projectFolder); }
    int SaveIntegrator() { return SaveIntegrator(projectFolder); }
    int SaveProcessor() { return SaveProcessor(projectFolder); }
    int LoadLane() { return LoadLane(projectFolder); }
    int LoadBoard() { return LoadBoard(projectFolder); }
    int LoadTrigger() { return LoadTrigger(projectFolder); }
    int LoadCamera() { return LoadCamera(projectFolder); }
    int LoadIntegrator() { return LoadIntegrator(projectFolder); }
    int LoadProcessor() { return LoadProcessor(projectFolder); }
    int SaveLane(const wxString& folder);
    int SaveBoard(const wxString& folder);
    int SaveTrigger(const wxString& folder);
    int SaveCamera(const wxString& folder);
    int SaveIntegrator(const wxString& folder);
    int SaveProcessor(const wxString& folder);
    int LoadLane(const wxString& folder);
    int LoadBoard(const wxString& folder);
    int LoadTrigger(const wxString& folder);
    int LoadCamera(const wxString& folder);
    int LoadIntegrator(const wxString& folder);
    int LoadProcessor(const wxString& folder);

    // Record files a load could not read, by name: each is kept as it was found until the
    // items of its kind change; then confirmReplaceUnread(name) is asked before it is
    // replaced (no question: replaced). Emptied by Clear.
    struct UnreadRecordFile {
        wxString folder;           // where it lies
        bool held = false;         // bytes hold the file as found
        std::string bytes;
        std::string itemsAtLoad;   // the kind's items, encoded, as the load left them
    };
    std::map<std::string, UnreadRecordFile> unreadRecordFiles;
    std::function<bool(const wxString& name)> confirmReplaceUnread;

    // Access parameters.
    // Reads DefaultAccessPassword from the designer's settings file; missing, unreadable or
    // empty gives the delivered value. 1 read, 0 no file, -1 refused (logged).
    int LoadDesignerSettings();
    int SetDefaultAccess();
    int LoadAccessParameters();
    int SaveAccessParameters();
    int TouchActivity();
    void SetAccessPassword(wxString password);
    bool CheckAccess(wxString user, wxString password);

    // Run control, lane output and pin texts: defined with the lane pipeline.
    int StartLanes();
    int StopLanes();
    int StopCameras();
    int CloseAllPlugins();
    void RestartBoardThread();
    void StopBoardThread();
    int AddLPRResult(wxString plate, wxString integratorName, wxString imageFile, wxString extraText,
                     int countryId, wxString isoCountry, int direction, int x, int y, int width,
                     int height, wxDateTime time);
    wxString GetProjectDescription();
    wxString GetBoardPinStates();
    int ApplyBoardPinCommands(wxString commands);

    // Sets startFolder and the folder every plug-in manager scans, and reads the designer's
    // settings from it.
    void SetStartFolder(const wxString& folder);

    // What an integrator or post-processor starts with: the main window, the item's id
    // and the site settings.
    PluginStartArgs MakeStartArgs(std::int32_t itemId);
};

DORV_API extern Project TheProject;

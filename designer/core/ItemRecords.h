#pragma once
// The records of the six item kinds, their owning arrays, the site settings and the
// lane polygon helpers. Copies share plug-in instances and threads, never duplicate them.
#include <cstdint>
#include <vector>
#include <wx/string.h>
#include "DorvApi.h"
#include "ObjectArray.h"

class CameraPlugin;
class TriggerPlugin;
class BoardPlugin;
class IntegratorPlugin;
class PostProcessorPlugin;

// Threads of the lane pipeline and of the network video services; the run control owns them.
class LPRThread;
class GrabThread;
class SoapThread;
class WSDiscovery;
class BoardThread;

// One polygon point in per mille of the camera frame.
struct ShapePoint {
    std::int32_t x = 0;
    std::int32_t y = 0;
    bool operator==(const ShapePoint& o) const { return x == o.x && y == o.y; }
};
typedef std::vector<ShapePoint> ShapeList;

// The four corners (X1,Y1), (X2,Y1), (X2,Y2), (X1,Y2), in this order.
DORV_API ShapeList ShapeFromBox(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2);
DORV_API void AssignShape(ShapeList& destination, const ShapeList& source);

// The smallest and largest x and y of a polygon; false (box untouched) for no points.
struct ShapeBox {
    std::int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};
DORV_API bool GetShapeBoundingBox(const ShapeList& shape, ShapeBox& box);
DORV_API void ClearShape(ShapeList& shape);

struct DORV_API Lane {
    wxString place;             // site place name, handed with every frame to the integrator
    wxString name;              // also the name of the lane's live stream and CSV log
    std::int32_t id = 0;
    std::int32_t X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;   // box in per mille of the camera frame
    ShapeList shape;            // polygon in per mille; empty stands for the box
    std::int32_t HMIN = 0;      // character height limits in pixels
    std::int32_t HMAX = 0;
    std::int32_t DROIX = 0;     // search-window margins in percent
    std::int32_t DROIY = 0;
    std::int32_t BufferLen = 0; // LPR queue length
    std::int32_t port = 0;      // ONVIF/stream port; <= 0 not served
    std::int32_t AutoDiscovery = 0;
    std::int32_t FPS = 0;       // overlay stream frame rate
    std::int32_t FrameDim = 0;  // 0 full, 1 half, 2 quarter
    std::int32_t bitrate = 0;   // overlay stream bits per second
    std::int32_t CreateLogs = 0;
    wxString lprlib;            // LPR plug-in type
    wxString camname;
    wxString trigname;          // a name that matches no trigger: no trigger
    wxString intname;           // a name that matches no integrator: no integrator
    std::int32_t UseTemplate = 0;
    LPRThread* lprThread = nullptr;
    WSDiscovery* wsDiscovery = nullptr;
    SoapThread* soapThread = nullptr;
};

struct DORV_API Camera {
    wxString name;              // also the name of its live stream
    wxString settings;
    std::int32_t id = 0;
    std::int32_t sampling = 0;  // 1 while its grab thread runs
    GrabThread* grabThread = nullptr;
    WSDiscovery* wsDiscovery = nullptr;
    SoapThread* soapThread = nullptr;
    CameraPlugin* plugin = nullptr;
    std::int32_t port = 0;
    std::int32_t FrameDim = 0;
    std::int32_t AutoDiscovery = 0;
    std::int32_t FPS = 0;
    std::int32_t bitrate = 0;
};

struct DORV_API Trigger {
    wxString name;
    wxString settings;
    std::int32_t id = 0;
    TriggerPlugin* plugin = nullptr;
};

struct DORV_API Board {
    wxString name;
    wxString settings;
    std::int32_t id = 0;
    BoardPlugin* plugin = nullptr;
};

struct DORV_API Integrator {
    wxString name;
    wxString settings;
    std::int32_t id = 0;
    std::int32_t OpMode = 0;    // 0 "Unattended", 1 "Attended", else "UNDEFINED"
    IntegratorPlugin* plugin = nullptr;
};

struct DORV_API PostProcessor {
    wxString name;
    wxString settings;
    std::int32_t id = 0;
    wxString refIntegrator;     // integrator whose transits it receives
    PostProcessorPlugin* plugin = nullptr;
};

struct DORV_API SiteSettings {
    std::int32_t placeId = 0;
    wxString placeName;
    wxString dbServer;
    wxString dbName;
    wxString dbUser;
    wxString dbPassword;
};

class ArrayLane : public ObjectArray<Lane> {
public:
    ArrayLane() : ObjectArray("ArrayLane") {}
};
class ArrayCamera : public ObjectArray<Camera> {
public:
    ArrayCamera() : ObjectArray("ArrayCamera") {}
};
class ArrayTrigger : public ObjectArray<Trigger> {
public:
    ArrayTrigger() : ObjectArray("ArrayTrigger") {}
};
class ArrayBoard : public ObjectArray<Board> {
public:
    ArrayBoard() : ObjectArray("ArrayBoard") {}
};
class ArrayIntegrator : public ObjectArray<Integrator> {
public:
    ArrayIntegrator() : ObjectArray("ArrayIntegrator") {}
};
class ArrayPostProcessor : public ObjectArray<PostProcessor> {
public:
    ArrayPostProcessor() : ObjectArray("ArrayPostProcessor") {}
};

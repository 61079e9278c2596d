/*
 * Moves the shared keys between settings text and trigger record. Loading goes through
 * ReadFrameworkKeys, which touches no record, and then ApplyFrameworkKeys; WriteFrameworkKeys goes
 * the other way. The record holds a live area and a saved one, and SaveDrawnArea and
 * RestoreSavedArea copy between them.
 */
#include "FrameworkSettings.h"

#include "TaggedText.h"

namespace trigger {

const char kSettingsRoot[] = "TRIGGERPLUGIN";

namespace {
wxString WireKey(int i, char axis) { return wxString::Format("WIRE%02d%c", i, axis); }
}

bool IsResetCommand(const wxString& text) { return text.Contains("<RESET><\\RESET>"); }

float ThresholdFromSensitivity(int sensitivity)
{
    // Sensitivity 25 gives 75 * 20 / 100 + 2 = 17. Converting to double before subtracting avoids
    // int overflow for extreme values.
    return static_cast<float>((100.0 - static_cast<double>(sensitivity)) * 20.0 / 100.0 + 2.0);
}

FrameworkKeys ReadFrameworkKeys(const wxString& text)
{
    FrameworkKeys k;
    k.persistence = GetTagInt(text, "MOTPERS");
    k.sensitivity = GetTagInt(text, "MOTSENS");
    k.areaDefined = GetTagInt(text, "ROIDEF");
    if (k.areaDefined != 0) {
        k.direction = GetTagInt(text, "ROIDIR");
        for (int i = 1; i <= kAreaPoints; ++i) {
            AreaPoint p;
            p.x = GetTagInt(text, WireKey(i, 'X'));
            p.y = GetTagInt(text, WireKey(i, 'Y'));
            k.points.push_back(p);
        }
    }
    return k;
}

void ApplyFrameworkKeys(const FrameworkKeys& k, TriggerRecord& r)
{
    r.persistence = k.persistence;
    r.sensitivity = k.sensitivity;
    r.threshold = ThresholdFromSensitivity(k.sensitivity);
    r.liveAreaDefined = k.areaDefined;
    r.savedAreaDefined = k.areaDefined;
    // Both flags are already set here. With a flag of 0 the saved points and direction stay,
    // although the saved flag now says there is no area.
    if (k.areaDefined != 0) {
        r.liveDirection = k.direction;
        r.savedDirection = k.direction;
        r.livePoints = k.points;
        r.savedPoints = k.points;
    } else {
        r.livePoints.clear();
        r.liveDirection = 0;
    }
}

void WriteFrameworkKeys(const TriggerRecord& r, wxString& text)
{
    AddIntTag(text, "MOTSENS", r.sensitivity);
    AddIntTag(text, "MOTPERS", r.persistence);
    AddIntTag(text, "ROIDEF", r.savedAreaDefined);
    AddIntTag(text, "ROIDIR", r.liveDirection);
    for (int i = 1; i <= kAreaPoints; ++i) {
        const size_t n = static_cast<size_t>(i);
        AreaPoint p;
        // With two live points and four saved ones, corners 1 and 2 are written from the saved
        // area and corners 3 and 4 as zeros.
        if (r.livePoints.size() >= n && r.savedPoints.size() >= n) p = r.savedPoints[n - 1];
        AddIntTag(text, WireKey(i, 'X'), p.x);
        AddIntTag(text, WireKey(i, 'Y'), p.y);
    }
}

void ResetFramework(TriggerRecord& r)
{
    r.sensitivity = 25;
    r.threshold = 7.0f;
    r.motionState = 0;
    DropImages(r);
}

void SaveDrawnArea(TriggerRecord& r)
{
    r.savedDirection = r.liveDirection;
    r.savedPoints = r.livePoints;
    r.savedAreaDefined = r.liveAreaDefined.load();
}

void RestoreSavedArea(TriggerRecord& r)
{
    r.liveAreaDefined = r.savedAreaDefined;
    r.livePoints = r.savedPoints;
    r.liveDirection = r.savedDirection;
}

}  // namespace trigger

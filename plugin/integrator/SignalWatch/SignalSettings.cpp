/*
 * Converts the integrator's settings to and from tagged text and gives them their reset values.
 * One key table binds tag names to the fields of a given settings object, and both the writer and
 * the reader walk it, so the two directions can't drift apart. The stop line exists twice: the
 * text carries savedStop, and reading copies it on to the caller's working line.
 */
#include "SignalSettings.h"

#include <vector>

#include "TaggedText.h"

namespace signalwatch {

namespace {

// One key of the text, bound to its field: ints or texts, in the order of the text.
struct Key {
    const char* name;
    // One of i and t is set and the other is null; the loops test i alone to choose between int
    // and text.
    int* i;
    wxString* t;
};

// The pointers lead into s, so the table must not outlive it, and s can't be const even where it
// is just read. A new setting needs one row here to be both written and read; its place in the
// list is its place in the text.
std::vector<Key> Keys(SignalSettings& s)
{
    return {{"LANEID", &s.laneId, nullptr},
            {"TOWN", nullptr, &s.town},
            {"ADDRESS", nullptr, &s.address},
            {"DIRECTION", &s.direction, nullptr},
            {"IMGFOLDER", nullptr, &s.imageFolder},
            {"USESUBF", &s.useSubfolders, nullptr},
            {"RECLEN", &s.recLen, nullptr},
            {"CONSERR", &s.consErr, nullptr},
            {"NUMMINREC", &s.numMinRec, nullptr},
            {"MINCHAR", &s.minChar, nullptr},
            {"TIMEOUT", &s.timeout, nullptr},
            {"PREOCR", &s.preOcr, nullptr},
            {"POSTOCR", &s.postOcr, nullptr},
            {"DELAYOCR", &s.delayOcr, nullptr},
            {"PRESCENE", &s.preScene, nullptr},
            {"POSTSCENE", &s.postScene, nullptr},
            {"DELAYSCENE", &s.delayScene, nullptr},
            {"CHECKWHITE", &s.checkWhite, nullptr},
            {"CHECKBLACK", &s.checkBlack, nullptr},
            {"WHITETOL", &s.whiteTol, nullptr},
            {"BLACKTOL", &s.blackTol, nullptr},
            {"YELLOWBOARD", nullptr, &s.yellowBoard},
            {"YELLOWPIN", &s.yellowPin, nullptr},
            {"REDBOARD", nullptr, &s.redBoard},
            {"REDPIN", &s.redPin, nullptr},
            {"ALIVEBOARD", nullptr, &s.aliveBoard},
            {"ALIVEPIN", &s.alivePin, nullptr},
            {"STOPDEFINED", &s.savedStop.defined, nullptr},
            {"X0STOP", &s.savedStop.x0, nullptr},
            {"Y0STOP", &s.savedStop.y0, nullptr},
            {"X1STOP", &s.savedStop.x1, nullptr},
            {"Y1STOP", &s.savedStop.y1, nullptr},
            {"STOPDIR", &s.savedStop.direction, nullptr},
            {"ERRTRANSIT", &s.errTransit, nullptr},
            {"ERRMEMORY", &s.errMemory, nullptr},
            {"ERRCAMERA", &s.errCamera, nullptr},
            {"ERROCR", &s.errOcr, nullptr},
            {"CAMERATIME", &s.cameraTime, nullptr},
            {"OCRTIME", &s.ocrTime, nullptr}};
}

}  // namespace

wxString WriteSettingsText(const SignalSettings& settings)
{
    // Keys needs an object it may point into for writing, so a copy stands in for the const
    // argument.
    SignalSettings s = settings;
    wxString t;
    OpenTag(t, "INTEGRATORPLUGIN");
    AddTag(t, "TITLE", "Integrator Settings");
    for (const Key& k : Keys(s)) {
        if (k.i)
            AddIntTag(t, k.name, *k.i);
        else
            AddTag(t, k.name, *k.t);
    }
    CloseTag(t, "INTEGRATORPLUGIN");
    return t;
}

// TITLE is not in the table and is therefore ignored on reading. Fields whose tag is missing are
// overwritten too, so values set by ResetSettings beforehand don't survive as defaults for an
// incomplete text.
void ReadSettingsText(const wxString& text, SignalSettings& s, StopLine& stop)
{
    for (const Key& k : Keys(s)) {
        if (k.i)
            *k.i = GetTagInt(text, k.name);
        else
            *k.t = GetTagValue(text, k.name);
    }
    stop = s.savedStop;
}

void ResetSettings(SignalSettings& s, StopLine& stop)
{
    s.laneId = 1;
    s.town = "Town";
    s.address = "Address";
    // Relative folders lie under the program folder.
    s.imageFolder = "./img";
    s.useSubfolders = 1;
    // The tracker needs this many reads in a track before it tests it for a crossing.
    s.recLen = 4;
    // Ticks a track may go without an update before DecideTransit drops it.
    s.consErr = 500;
    // Least number of agreeing, confident reads for the tracker to return a plate instead of
    // NORES.
    s.numMinRec = 2;
    s.minChar = 1;
    s.timeout = 300;
    s.preOcr = 0;
    s.postOcr = 0;
    s.delayOcr = 500;
    s.preScene = 0;
    s.postScene = 0;
    s.delayScene = 500;
    s.checkWhite = 0;
    s.checkBlack = 0;
    s.whiteTol = 0;
    s.blackTol = 0;
    s.yellowBoard = " ";
    s.yellowPin = 0;
    s.redBoard = " ";
    s.redPin = 0;
    s.aliveBoard = " ";
    s.alivePin = 0;
    // The flag is cleared in both copies, so that writing the settings after a reset doesn't bring
    // the line back at the next read.
    s.savedStop.defined = 0;
    stop.defined = 0;
    s.errTransit = 1;
    s.errMemory = 1;
    s.errCamera = 1;
    s.errOcr = 1;
    s.cameraTime = 30;
    s.ocrTime = 60;
}

}  // namespace signalwatch

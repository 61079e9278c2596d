// A lane whose LPR type is ViewMark is a scene lane: Start answers 1 and nothing is read.
#include <new>
#include "LPRPlugin.h"

namespace {

// Fills the place of a reader for lanes that only show a scene. The host can make the same calls
// as for a real reader, but frames are ignored, the result count stays 0 and no state is kept
// between calls.
class MyLPR : public LPRPlugin {
public:
    int Start(LprStartArgs) override { return 1; }
    wxString GetName() override { return "ViewMark"; }
    wxString GetDescription() override { return "ViewMark plugin"; }
    wxString GetType() override { return "ViewMark"; }
    int ProcessFrame(cv::Mat*) override { return 1; }
    int GetResultCount() override { return 0; }
    // Each output is optional and skipped when null. The index is not checked but handed back, so
    // the fixed mark comes out even though the count is 0.
    int GetResult(int index, wxString* plate, int* score, int rect[4], int* charHeight,
                  int* templateMatch, wxString* info) override
    {
        if (plate)
            *plate = "<VIEWMARK>";
        if (score)
            *score = 100;
        if (rect)
            rect[0] = rect[1] = rect[2] = rect[3] = 0;
        if (charHeight)
            *charHeight = 0;
        if (templateMatch)
            *templateMatch = 0;
        if (info)
            *info = "<VIEWMARK>";
        return index;
    }
    int ClearResults() override { return 0; }
    int HasOwnSettingsDialog() override { return 0; }
    int ShowSettings(wxWindow*, wxString) override { return 0; }
    void Stop() override {}
};

}  // namespace

DORV_PLUGIN_EXPORT LPRPlugin* CreateLPRPlugin()
{
    // With nothrow, failed allocation gives the host a null pointer instead of an exception
    // crossing the plugin boundary.
    return new (std::nothrow) MyLPR();
}

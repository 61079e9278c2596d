/*
 * Passes a lane's crops and reads to its integrator plug-in and spreads what comes back.
 * SendLPRResult gets a summary from the integrator, hands it to DispatchToProcessors and then
 * posts it to the main window. The integrator is looked up by name on each call, so a changed
 * assignment takes effect with the next crop or read. Project::AddLPRResult separately keeps a
 * short list of recent results.
 */
#include "LaneOutput.h"

#include "DispatchSummary.h"
#include "IntegratorPlugin.h"
#include "MessageIds.h"
#include "PostProcessorPlugin.h"
#include "Project.h"

IntegratorPlugin* FindLaneIntegrator(int laneId, wxString* integratorName)
{
    Lane* lane = TheProject.GetLaneById(laneId);
    if (!lane) return nullptr;
    Integrator* in = TheProject.GetIntegratorByName(lane->intname);
    if (!in || !in->plugin) return nullptr;
    // Written only on success; after a null return the caller's string is unchanged.
    if (integratorName) *integratorName = in->name;
    return in->plugin;
}

int UpdateIntegratorFrame(const LaneRef& ref, const cv::Mat& colour)
{
    Lane* lane = TheProject.GetLaneById(ref.laneId);
    IntegratorPlugin* plugin = FindLaneIntegrator(ref.laneId);
    if (!lane || !plugin) return 0;
    FrameArgs args;
    // The plug-in gets the matrix's own pixels with width and height but no row stride, so the
    // rows must lie without gaps and colour must outlive the call.
    args.data = colour.data;
    args.width = colour.cols;
    args.height = colour.rows;
    args.depth = 8;
    args.time = wxDateTime::UNow();
    args.laneName = lane->name;
    // For a scene-only lane this marker takes the place name's position.
    args.place = ref.sceneOnly ? wxString("<VIEWMARK>") : lane->place;
    return plugin->ProcessFrame(args);
}

int SendLPRResult(const LaneRef& ref, LPRResult result, int found, LPRPackage /*package*/)
{
    wxString integratorName;
    IntegratorPlugin* plugin = FindLaneIntegrator(ref.laneId, &integratorName);
    if (!plugin) return 0;
    ResultArgs args;
    if (found == 1) {
        args.plate = result.plate;
        args.x = result.box[0];
        args.y = result.box[1];
        args.width = result.box[2];
        args.height = result.box[3];
        args.charHeight = result.charHeight;
        args.confidence = result.confidence;
        args.info = result.info;
    } else {
        // The empty read is a single blank as plate with NOPAR as info; box, character height and
        // confidence keep the defaults of ResultArgs.
        args.plate = " ";
        args.info = "NOPAR";
    }
    args.reserved = -1;
    const wxString summary = plugin->ProcessResult(args);
    // An empty summary ends the matter: neither the post-processors nor the main window hear of
    // this read.
    if (summary.empty()) return 0;
    DispatchToProcessors(ref, summary, integratorName);
    PostDorvMessage(TheProject.mainFrameSink, ID_LPR_RESULT, summary);
    return 0;
}

int DispatchToProcessors(const LaneRef& ref, const wxString& summary, const wxString& integratorName)
{
    DispatchFields f;
    if (!ParseDispatchFields(summary, wxDateTime::Now(), f)) return 0;
    wxString placeName;
    int placeId = 0;
    {
        // The place is copied in its own block, so this mutex is released before ProcessorsMutex
        // is taken and the two are not held together here.
        wxMutexLocker site(TheProject.siteSettingsMutex);
        placeName = TheProject.siteSettings.placeName;
        placeId = TheProject.siteSettings.placeId;
    }
    // Held through the ProcessTransit calls as well, because pp refers into the array; a slow
    // plug-in therefore delays whoever else wants this mutex.
    wxMutexLocker lock(ProcessorsMutex);
    for (size_t i = 0; i < TheProject.processors.GetCount(); ++i) {
        PostProcessor& pp = TheProject.processors[i];
        if (pp.refIntegrator != integratorName || !pp.plugin) continue;
        TransitArgs args;
        args.plate = f.plate;
        args.imageFile = f.imageFile;
        args.time = f.time;
        args.integratorName = pp.refIntegrator;
        args.placeName = placeName;
        args.laneId = ref.laneId;
        args.placeId = placeId;
        pp.plugin->ProcessTransit(args);
    }
    return 0;
}

// The row is filled before ResultsMutex is taken, which keeps the lock short. New rows go to the
// back and the oldest leave from the front, so at most 20 remain.
int Project::AddLPRResult(wxString plate, wxString integratorName, wxString imageFile, wxString extraText,
                          int countryId, wxString isoCountry, int direction, int x, int y, int width,
                          int height, wxDateTime time)
{
    LPRPackage row;
    row.time = time;
    row.plate = plate;
    row.integratorName = integratorName;
    row.imageFile = imageFile;
    row.extraText = extraText;
    row.countryId = countryId;
    row.isoCountry = isoCountry;
    row.direction = direction;
    row.box[0] = x;
    row.box[1] = y;
    row.box[2] = width;
    row.box[3] = height;
    wxMutexLocker lock(ResultsMutex);
    recentResults.push_back(row);
    while (recentResults.size() > 20) recentResults.pop_front();
    return 0;
}

#include "ProjectDescription.h"
#include "TaggedText.h"

namespace {

// A number of a block, or its default when the element is missing.
int IntOr(const wxString& block, const char* name, int missing)
{
    return HasTagElement(block, name) ? GetTagInt(block, name) : missing;
}

}  // namespace

std::vector<ProjectCamera> ReadProjectCameras(const wxString& description)
{
    std::vector<ProjectCamera> cameras;
    ForEachTagBlock(description, "NEWCAMERA", [&](const wxString& block) {
        ProjectCamera c{GetTagValue(block, "CAMNAME"), GetTagValue(block, "CAMPLUGIN"),
                        GetTagValue(block, "CAMSETTINGS")};
        if (!c.name.empty() && !c.type.empty() && !c.settings.empty()) cameras.push_back(c);
    });
    return cameras;
}

std::vector<LaneEntry> ReadProjectLanes(const wxString& description)
{
    std::vector<LaneEntry> lanes;
    ForEachTagBlock(description, "NEWLANE", [&](const wxString& block) {
        LaneEntry l;
        l.name = GetTagValue(block, "LANENAME");
        l.cameraName = GetTagValue(block, "LANECAMNAME");
        if (l.name.empty() || l.cameraName.empty()) return;
        l.x1 = IntOr(block, "LANEX1", 0);
        l.x2 = IntOr(block, "LANEX2", 1000);
        l.y1 = IntOr(block, "LANEY1", 0);
        l.y2 = IntOr(block, "LANEY2", 1000);
        l.minCharHeight = IntOr(block, "HMIN", 10);
        l.maxCharHeight = IntOr(block, "HMAX", 50);
        l.useTemplate = IntOr(block, "USETEMPL", 0);
        lanes.push_back(l);
    });
    return lanes;
}

std::vector<ProjectBoard> ReadProjectBoards(const wxString& description)
{
    std::vector<ProjectBoard> boards;
    ForEachTagBlock(description, "NEWBOARD", [&](const wxString& block) {
        ProjectBoard b{GetTagValue(block, "BNAME"), GetTagValue(block, "BPLUG")};
        if (!b.name.empty() && !b.type.empty()) boards.push_back(b);
    });
    return boards;
}

#include "ProjectDescription.h"

#include "TaggedText.h"

namespace {
// A field that is missing (tags absent or out of order) takes its default.
int IntField(const wxString& block, const char* name, int fallback)
{
    return HasTagElement(block, name) ? ParseLeadingInt(GetTagValue(block, name)) : fallback;
}
}  // namespace

std::vector<DescribedCamera> ReadDescribedCameras(const wxString& description)
{
    std::vector<DescribedCamera> cameras;
    ForEachTagBlock(description, "NEWCAMERA", [&](const wxString& block) {
        DescribedCamera c;
        c.name = GetTagValue(block, "CAMNAME");
        c.type = GetTagValue(block, "CAMPLUGIN");
        c.settings = GetTagValue(block, "CAMSETTINGS");
        if (c.name.empty() || c.type.empty() || c.settings.empty()) return;
        cameras.push_back(c);
    });
    return cameras;
}

std::vector<DescribedLane> ReadDescribedLanes(const wxString& description)
{
    std::vector<DescribedLane> lanes;
    ForEachTagBlock(description, "NEWLANE", [&](const wxString& block) {
        DescribedLane l;
        l.name = GetTagValue(block, "LANENAME");
        l.cameraName = GetTagValue(block, "LANECAMNAME");
        if (l.name.empty() || l.cameraName.empty()) return;
        l.x1 = IntField(block, "LANEX1", 0);
        l.x2 = IntField(block, "LANEX2", 1000);
        l.y1 = IntField(block, "LANEY1", 0);
        l.y2 = IntField(block, "LANEY2", 1000);
        l.minCharHeight = IntField(block, "HMIN", 10);
        l.maxCharHeight = IntField(block, "HMAX", 50);
        l.useTemplates = IntField(block, "USETEMPL", 0);
        lanes.push_back(l);
    });
    return lanes;
}

std::vector<DescribedBoard> ReadDescribedBoards(const wxString& description)
{
    std::vector<DescribedBoard> boards;
    ForEachTagBlock(description, "NEWBOARD", [&](const wxString& block) {
        DescribedBoard b;
        b.name = GetTagValue(block, "BNAME");
        b.type = GetTagValue(block, "BPLUG");
        if (b.name.empty() || b.type.empty()) return;
        boards.push_back(b);
    });
    return boards;
}

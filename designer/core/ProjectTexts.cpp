// The project description text and the board pin state and command texts.
#include "BoardPlugin.h"
#include "CameraPlugin.h"
#include "Project.h"
#include "TaggedText.h"

// Writes cameras, boards and lanes as three tagged sections, in that order; each section is opened
// and closed even when its list is empty.
wxString Project::GetProjectDescription()
{
    wxString t;
    OpenTag(t, "PROJECT_CAMERAS");
    for (size_t i = 0; i < cameras.GetCount(); ++i) {
        Camera& c = cameras[i];
        OpenTag(t, "NEWCAMERA");
        AddTag(t, "CAMNAME", c.name);
        // A camera without a plug-in still gets its CAMPLUGIN tag, with an empty value; BPLUG
        // below follows the same rule.
        AddTag(t, "CAMPLUGIN", c.plugin ? c.plugin->GetType() : wxString());
        AddTag(t, "CAMSETTINGS", c.settings);
        CloseTag(t, "NEWCAMERA");
    }
    CloseTag(t, "PROJECT_CAMERAS");
    OpenTag(t, "PROJECT_BOARDS");
    for (size_t i = 0; i < boards.GetCount(); ++i) {
        Board& b = boards[i];
        OpenTag(t, "NEWBOARD");
        AddTag(t, "BNAME", b.name);
        AddTag(t, "BPLUG", b.plugin ? b.plugin->GetType() : wxString());
        CloseTag(t, "NEWBOARD");
    }
    CloseTag(t, "PROJECT_BOARDS");
    OpenTag(t, "PROJECT_LANES");
    for (size_t i = 0; i < lanes.GetCount(); ++i) {
        Lane& l = lanes[i];
        OpenTag(t, "NEWLANE");
        AddTag(t, "LANENAME", l.name);
        AddTag(t, "LANECAMNAME", l.camname);
        AddIntTag(t, "LANEX1", l.X1);
        AddIntTag(t, "LANEY1", l.Y1);
        AddIntTag(t, "LANEX2", l.X2);
        AddIntTag(t, "LANEY2", l.Y2);
        AddIntTag(t, "HMIN", l.HMIN);
        AddIntTag(t, "HMAX", l.HMAX);
        AddIntTag(t, "USETEMPL", l.UseTemplate);
        CloseTag(t, "NEWLANE");
    }
    CloseTag(t, "PROJECT_LANES");
    return t;
}

wxString Project::GetBoardPinStates()
{
    // Held until the method returns, so the pin values are not read while ApplyBoardPinCommands is
    // writing some.
    wxMutexLocker lock(BoardsMutex);
    wxString t;
    for (size_t i = 0; i < boards.GetCount(); ++i) {
        Board& b = boards[i];
        OpenTag(t, "BOARD");
        AddTag(t, "NAME", b.name);
        // A board without a plug-in is still listed by name, just without PIN blocks.
        if (b.plugin) {
            wxArrayString names;
            wxArrayInt ids;
            b.plugin->ListPins(&names, &ids, PIN_KIND_ALL);
            // Stops at the shorter of the two arrays: 3 names with 2 ids give 2 PIN blocks.
            for (size_t k = 0; k < names.GetCount() && k < ids.GetCount(); ++k) {
                OpenTag(t, "PIN");
                AddIntTag(t, "ID", ids[k]);
                AddIntTag(t, "VALUE", b.plugin->GetPinValue(ids[k], PIN_KIND_ALL));
                CloseTag(t, "PIN");
            }
        }
        CloseTag(t, "BOARD");
    }
    return t;
}

// Each BOARD block carries one command with PINID and VALUE directly inside it, unlike the nested
// PIN blocks of GetBoardPinStates. The result is 0 whatever happened to the commands.
int Project::ApplyBoardPinCommands(wxString commands)
{
    wxMutexLocker lock(BoardsMutex);
    ForEachTagBlock(commands, "BOARD", [this](const wxString& block) {
        const wxString name = HasTagElement(block, "NAME") ? GetTagValue(block, "NAME") : wxString("--");
        const int pin = GetTagInt(block, "PINID");
        const int value = GetTagInt(block, "VALUE");
        Board* b = FindBoardByName(name);
        // Leaves only the lambda: a block for an unknown board is skipped without ending the whole
        // call.
        if (!b || !b->plugin) return;
        // Writes only a differing value, so a repeated command does not set the pin again.
        if (b->plugin->GetPinValue(pin, PIN_KIND_ALL) != value) b->plugin->SetPinValue(pin, value);
    });
    return 0;
}

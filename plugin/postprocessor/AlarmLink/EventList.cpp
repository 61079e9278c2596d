/*
 * Finds, reads and if need be creates the workbook that maps request keywords to alarms. The
 * configured name is checked first, then joined to the plug-in folder; a missing file is replaced
 * by a copy of the template, and an existing one is read row by row. Every failure is reported on
 * the error stream and ends in an empty list, so the server can start without one.
 */
#include "EventList.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "platform/Paths.h"
#include "platform/XlsReader.h"

namespace alarmlink {

std::string AlarmLinkFolder(const std::string& programFolder) { return JoinPath(programFolder, "AlarmLink"); }

std::string EventListTemplate(const std::string& programFolder)
{
    return JoinPath(programFolder, "templ/alarmlink.xls");
}

// RunCommand applies the same rule to the command name. "alarmlink.xls" passes; an empty name,
// "sub/a.xls" and even "a..b" are refused.
bool IsPlainName(const std::string& name)
{
    return !name.empty() && name.find('/') == std::string::npos && name.find('\\') == std::string::npos &&
           name.find("..") == std::string::npos;
}

namespace {

bool CopyFile(const std::string& from, const std::string& to)
{
    std::ifstream in(from, std::ios::binary);
    if (!in) return false;
    std::stringstream bytes;
    bytes << in.rdbuf();
    // The copy is written beside the target and then renamed over it, so a failed write never
    // leaves a half-written list under the real name.
    const std::string tmp = to + ".new";
    {
        // The inner block closes the file before the rename.
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out << bytes.str();
        if (!out.flush()) return false;
    }
    return std::rename(tmp.c_str(), to.c_str()) == 0;
}

// A number in a text column reads as empty, so a row with a numeric keyword never matches a
// request.
std::string TextOf(const XlsCell& c) { return c.kind == XlsCell::Kind::Text ? c.text : std::string(); }

int IdOf(const XlsCell& c)
{
    if (c.kind != XlsCell::Kind::Number || !std::isfinite(c.number)) return 0;
    // The fraction is dropped towards zero: 12.9 gives 12. The range is tested before the cast,
    // since converting a double that does not fit an int is undefined; 2147483648 gives 0.
    const double t = std::trunc(c.number);
    if (t > 2147483647.0 || t < -2147483648.0) return 0;
    return static_cast<int>(t);
}

} // namespace

std::vector<AlarmLinkEvent> LoadEventList(const std::string& programFolder, const std::string& fileName)
{
    std::vector<AlarmLinkEvent> events;
    const std::string folder = AlarmLinkFolder(programFolder);
    fprintf(stderr, "Load event file %s\n", fileName.c_str());
    fprintf(stderr, "Currdir: %s\n", programFolder.c_str());
    if (!IsPlainName(fileName)) {
        fprintf(stderr, "File excel non esiste\n");
        fprintf(stderr, "AlarmLink: event list name \"%s\" is not a file name in %s\n", fileName.c_str(),
                folder.c_str());
        return events;
    }
    const std::string path = JoinPath(folder, fileName);
    if (!FileExists(path)) {
        fprintf(stderr, "File excel non esiste\n");
        MakeDirs(folder);
        fprintf(stderr, "Cannot load external file, create new one\n");
        if (!CopyFile(EventListTemplate(programFolder), path))
            fprintf(stderr, "AlarmLink: cannot write a new event list %s\n", path.c_str());
        // The list stays empty for this start even when the copy succeeded; the new file is read
        // at the next load.
        return events;
    }
    XlsSheet sheet;
    std::string error;
    if (!ReadFirstXlsSheet(path, sheet, &error)) {
        fprintf(stderr, "AlarmLink: event list %s cannot be read (%s); left as it is\n", path.c_str(), error.c_str());
        return events;
    }
    fprintf(stderr, "event file found\n");
    fprintf(stderr, "File loaded %u %u\n", sheet.rows, sheet.columns);
    // Row 0 holds the titles, so data needs a second row, and the fixed indexes 0 to 3 below need
    // four columns.
    if (sheet.rows < 2 || sheet.columns < 4) return events;
    for (unsigned r = 1; r < sheet.rows; ++r) {
        const std::vector<XlsCell>& row = sheet.cells[r];
        AlarmLinkEvent e;
        e.keyword = TextOf(row[0]);
        e.alarmId = IdOf(row[1]);
        e.bookmark = TextOf(row[2]);
        e.cameraAddress = TextOf(row[3]);
        fprintf(stderr, "Add event %s %d\n", e.keyword.c_str(), e.alarmId);
        // Rows with an empty keyword are kept too; PlanRequest passes over them.
        events.push_back(e);
    }
    return events;
}

} // namespace alarmlink

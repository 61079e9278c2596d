/*
 * Turns a read into one semicolon-separated line and appends it to a file per lane and day.
 * WriteLPRLog checks the name and path, opens or creates the file, and lets FormatLprLogLine build
 * the text. That picks its values out of the tagged info text through FindInfo. The code takes no
 * lock: lanes writing at once rely on the open flags.
 */
#include "LprCsvLog.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include "TaggedText.h"
#include "platform/Paths.h"
#include "platform/SafeName.h"

// Eleven columns in the order of FormatLprLogLine's values; change both together.
const char* const kLprLogHeader = "TIME;PLATE;HCAR;NUMROW;PLATE_TEMPL;BEST_TEMPL;LIST_TEMPL;FF;FF_BEST;PERC;COUNTRY";

namespace {
// The element's value when both its first opening tag and a later first closing tag exist.
bool FindInfo(const wxString& info, const char* name, wxString& value)
{
    const wxString open = wxString("<") + name + ">";
    // The closing tag carries a backslash, not a slash.
    const wxString close = wxString("<\\") + name + ">";
    const size_t p = info.find(open);
    if (p == wxString::npos) return false;
    const size_t q = info.find(close);
    // A closing tag before the value's start counts as missing, as only the first one is looked
    // at. With a 6-character opening tag at 0 and the closing tag at 8, the value is the 2
    // characters from 6.
    if (q == wxString::npos || q < p + open.length()) return false;
    value = info.substr(p + open.length(), q - p - open.length());
    return true;
}

// The fallback stands for a missing element only: one that is present but empty gives an empty
// text.
wxString TextOr(const wxString& info, const char* name, const char* fallback)
{
    wxString v;
    return FindInfo(info, name, v) ? v : wxString(fallback);
}

int IntOr(const wxString& info, const char* name, int fallback)
{
    wxString v;
    return FindInfo(info, name, v) ? ParseLeadingInt(v) : fallback;
}

// write may take only part of the bytes or be interrupted by a signal, so it goes on from done
// until all are out. Any other error gives false.
bool WriteAll(int fd, const std::string& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}
}

wxString LprLogFileName(const wxString& laneName, const wxDateTime& when)
{
    // wxDateTime counts months from 0, so January needs the + 1 to become 01.
    return wxString::Format("%s_%02d_%02d_%04d.csv", laneName, when.GetDay(),
                            static_cast<int>(when.GetMonth()) + 1, when.GetYear());
}

wxString FormatLprLogLine(const wxDateTime& when, const wxString& plate, int charHeight,
                          const wxString& info)
{
    return wxString::Format("%02d-%02d-%04d %02d:%02d:%02d;%s;%d;%d;%s;%s;%s;%d;%d;%d;%s",
                            when.GetDay(), static_cast<int>(when.GetMonth()) + 1, when.GetYear(),
                            when.GetHour(), when.GetMinute(), when.GetSecond(), plate, charHeight,
                            IntOr(info, "NUMROW", 1), TextOr(info, "ORIG", "NORES"),
                            TextOr(info, "BESTTEMPL", "NORES"), TextOr(info, "LISTTEMPL", "NORES"),
                            IntOr(info, "FFORIG", 0), IntOr(info, "FFBEST", 0), IntOr(info, "PERC", 0),
                            TextOr(info, "CLAB", "NORES"));
}

int WriteLPRLog(const std::string& startFolder, const wxString& laneName, const wxString& plate,
                int charHeight, const wxString& info, const wxDateTime& when)
{
    // The lane name becomes a file name: one that could leave the folder loses its line.
    if (!IsSafeName(laneName.ToStdWstring())) return 0;
    const std::string folder = JoinPath(startFolder, "LPR_Logs");
    if (!DirExists(folder)) ::mkdir(folder.c_str(), 0755);   // one level; another lane may win the race

    const std::string path = JoinPath(folder, std::string(LprLogFileName(laneName, when).utf8_str()));
    // A second check, now on the composed path, before anything is opened.
    if (!PathIsUnder(folder, path)) return 0;

    // Tried without O_CREAT first, so an existing file gets no second header.
    int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd < 0) {
        // O_EXCL lets a single opener create the file, so the header is written once.
        fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd >= 0) WriteAll(fd, std::string(kLprLogHeader) + "\n");
    }
    if (fd < 0) return 0;
    // The line and its line feed go out as one buffer; with O_APPEND each write lands at the
    // current end of the file.
    const wxString line = FormatLprLogLine(when, plate, charHeight, info) + "\n";
    WriteAll(fd, std::string(line.utf8_str()));
    ::close(fd);
    return 0;
}

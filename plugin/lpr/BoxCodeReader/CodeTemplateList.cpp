#include "CodeTemplateList.h"

#include <cerrno>
#include <cstdio>
#include <string>
#include <sys/stat.h>

#include "TaggedText.h"
#include "Utf8Text.h"

namespace {

// Splits s at its first comma; without one, both halves are the whole text.
void SplitAtComma(const wxString& s, wxString& before, wxString& after)
{
    const size_t comma = s.find(',');
    if (comma == wxString::npos) {
        before = after = s;
        return;
    }
    before = s.substr(0, comma);
    after = s.substr(comma + 1);
}

} // namespace

int ParseCodeTemplates(const wxString& text, ArrayTemplates& list)
{
    size_t open = text.find('!');
    if (open == wxString::npos) return -1;
    while (open != wxString::npos) {
        const size_t close = text.find('!', open + 1);
        if (close == wxString::npos) break;
        const wxString item = text.substr(open + 1, close - open - 1);
        CodeTemplate t;
        wxString rest, numberText;
        SplitAtComma(item, t.pattern, rest);
        t.pattern.Replace("A", "C");
        SplitAtComma(rest, t.name, numberText);
        t.number = ParseLeadingInt(numberText);
        list.push_back(t);
        open = text.find('!', close + 1);
    }
    return 1;
}

int ReadCodeTemplates(const wxString& path, ArrayTemplates& list)
{
    const std::string file = ToUtf8(path);
    struct stat st;
    if (file.empty() || stat(file.c_str(), &st) != 0) return 1;   // no file: no templates
    if (!S_ISREG(st.st_mode)) return -1;   // a FIFO or device would hold up the lane's start
    FILE* f = fopen(file.c_str(), "rb");
    if (!f) return -1;
    std::string bytes;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, f)) > 0) bytes.append(buffer, n);
    const bool failed = ferror(f) != 0;
    fclose(f);
    if (failed) return -1;
    const size_t zero = bytes.find('\0');
    if (zero != std::string::npos) bytes.resize(zero);
    // UTF-8 as every file of the project; bytes that are not are read as Latin-1.
    wxString text = wxString::FromUTF8(bytes.data(), bytes.size());
    if (text.empty() && !bytes.empty()) text = wxString(bytes.data(), wxConvISO8859_1, bytes.size());
    return ParseCodeTemplates(text, list);
}

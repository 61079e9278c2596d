#pragma once
// The container reader's code-template list: items "!pattern,name,number!" in the template
// file the host names at start. Kept for the life of the reader; recognition does not use it.
#include <vector>
#include <wx/string.h>

struct CodeTemplate {
    wxString pattern;   // every capital A read as C
    wxString name;
    int number = 0;
};
typedef std::vector<CodeTemplate> ArrayTemplates;

// Appends the items of text to list (the list is not emptied first). -1 when the text holds
// no "!" at all, else 1.
int ParseCodeTemplates(const wxString& text, ArrayTemplates& list);

// Reads the file at path up to its first zero byte and appends its items. 1 when no file is
// there or it was read; -1 when it cannot be read or holds no "!".
int ReadCodeTemplates(const wxString& path, ArrayTemplates& list);

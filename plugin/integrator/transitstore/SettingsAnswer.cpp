/*
 * Reads values out of a tagged answer by substring search and writes parameter blocks through the
 * tag helpers.
 */
#include "SettingsAnswer.h"

#include "TaggedText.h"

wxString AnswerInstanceName(const wxString& text)
{
    const int open = text.Find("<INTNAME>");
    const int close = text.Find("<\\INTNAME>");
    if (open == wxNOT_FOUND || close == wxNOT_FOUND || close < open + 9) return "GATE UNDEF";
    // 9 is the length of the opening tag: with the tags at 0 and 11, the name is the 2 characters
    // from 9.
    return text.Mid(static_cast<size_t>(open) + 9, static_cast<size_t>(close - open - 9));
}

// Repeated calls yield the values in order, because each success cuts the text after the
// 8-character closing tag. On failure both arguments stay unchanged.
bool NextAnswerValue(wxString& unread, wxString& value)
{
    const int open = unread.Find("<VALUE>");
    const int close = unread.Find("<\\VALUE>");
    if (open == wxNOT_FOUND || close == wxNOT_FOUND || close < open + 7) return false;
    value = unread.Mid(static_cast<size_t>(open) + 7, static_cast<size_t>(close - open - 7));
    unread = unread.Mid(static_cast<size_t>(close) + 8);
    return true;
}

void AddParameter(wxString& t, const char* name, const char* type, const char* sel, const wxString& value)
{
    OpenTag(t, "PARAMETER");
    AddTag(t, "NAME", name);
    AddTag(t, "TYPE", type);
    AddTag(t, "SEL", sel);
    AddTag(t, "DEFAULT", value);
    CloseTag(t, "PARAMETER");
}

void AddHeaderParameter(wxString& t, const char* name) { AddParameter(t, name, "HEADER", " ", " "); }

#pragma once
// Reading a settings answer of the generic dialog and writing a settings description:
// values by position, the instance name, parameter blocks.
#include <wx/string.h>

// The text between the first "<INTNAME>" and the first "<\INTNAME>", or "GATE UNDEF" when
// either is missing or they stand in the wrong order.
wxString AnswerInstanceName(const wxString& text);

// The next "<VALUE>...<\VALUE>" of the unread text, which then starts after it; false
// when there is none.
bool NextAnswerValue(wxString& unread, wxString& value);

// One "PARAMETER" block (NAME, TYPE, SEL, DEFAULT), and a HEADER one.
void AddParameter(wxString& text, const char* name, const char* type, const char* sel, const wxString& value);
void AddHeaderParameter(wxString& text, const char* name);

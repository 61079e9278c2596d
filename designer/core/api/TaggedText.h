#pragma once
// The system's tagged text: "<NAME>value<\NAME>", nothing escaped, found by plain search.
#include <functional>
#include <wx/string.h>
#include "DorvApi.h"

DORV_API int OpenTag(wxString& text, wxString name);
DORV_API int CloseTag(wxString& text, wxString name);
DORV_API int AddTag(wxString& text, wxString name, wxString value);
DORV_API int AddIntTag(wxString& text, wxString name, int value);

// Value between the first opening and the first closing tag of name; empty when the
// opening tag is missing or the first closing tag does not stand after it.
DORV_API wxString GetTagValue(wxString text, wxString name);
// The same value read as a decimal integer (leading blanks, sign, digits); 0 when missing.
DORV_API int GetTagInt(wxString text, wxString name);
// True when the opening tag of name is there and its first closing tag stands after it,
// so that an empty value and a missing element can be told apart.
DORV_API bool HasTagElement(const wxString& text, const wxString& name);

// A decimal integer as atoi reads it (leading blanks, sign, digits, anything after ignored);
// 0 when there are no digits. Saturates at the int range.
DORV_API int ParseLeadingInt(const wxString& value);

// Visits repeated blocks of one name in order, handing each block's inner text to visit;
// stops at the first block whose closing tag does not follow its opening tag.
DORV_API void ForEachTagBlock(const wxString& text, const wxString& name,
                              const std::function<void(const wxString& inner)>& visit);

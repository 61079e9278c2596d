#include "TaggedText.h"


int OpenTag(wxString& text, wxString name)
{
    text << "<" << name << ">\n";
    return 1;
}

int CloseTag(wxString& text, wxString name)
{
    text << "<\\" << name << ">\n";
    return 1;
}

int AddTag(wxString& text, wxString name, wxString value)
{
    text << "<" << name << ">" << value << "<\\" << name << ">\n";
    return 1;
}

int AddIntTag(wxString& text, wxString name, int value)
{
    text << "<" << name << ">" << wxString::Format("%d", value) << "<\\" << name << ">\n";
    return 1;
}

namespace {
// Position of the value and of its closing tag, or false when the element is missing.
bool FindElement(const wxString& text, const wxString& name, size_t& valueStart, size_t& closePos)
{
    const wxString open = "<" + name + ">";
    const wxString close = "<\\" + name + ">";
    const size_t p = text.find(open);
    if (p == wxString::npos) return false;
    const size_t q = text.find(close);   // from the start, not from p
    if (q == wxString::npos || q <= p) return false;
    valueStart = p + open.length();
    if (q < valueStart) return false;    // "<\NAME>" cannot overlap "<NAME>", but stay safe
    closePos = q;
    return true;
}
}

wxString GetTagValue(wxString text, wxString name)
{
    size_t start = 0, end = 0;
    if (!FindElement(text, name, start, end)) return wxString();
    return text.substr(start, end - start);
}

int GetTagInt(wxString text, wxString name)
{
    size_t start = 0, end = 0;
    if (!FindElement(text, name, start, end)) return 0;
    return ParseLeadingInt(text.substr(start, end - start));
}

bool HasTagElement(const wxString& text, const wxString& name)
{
    size_t start = 0, end = 0;
    return FindElement(text, name, start, end);
}

int ParseLeadingInt(const wxString& v)
{
    // atoi semantics without the locale: blanks, sign, digits.
    size_t i = 0;
    auto at = [&](size_t k) { return static_cast<wxUint32>(v[k].GetValue()); };
    while (i < v.length() && (at(i) == ' ' || (at(i) >= '\t' && at(i) <= '\r'))) ++i;
    bool neg = false;
    if (i < v.length() && (at(i) == '+' || at(i) == '-')) { neg = at(i) == '-'; ++i; }
    long long n = 0;
    for (; i < v.length() && at(i) >= '0' && at(i) <= '9'; ++i) {
        n = n * 10 + (at(i) - '0');
        if (n > 2147483648LL) n = 2147483648LL;   // saturate instead of overflowing
    }
    if (neg) n = -n;
    if (n > 2147483647LL) n = 2147483647LL;
    return static_cast<int>(n);
}

void ForEachTagBlock(const wxString& text, const wxString& name,
                     const std::function<void(const wxString& inner)>& visit)
{
    const wxString close = "<\\" + name + ">";
    wxString rest = text;
    for (;;) {
        size_t start = 0, end = 0;
        if (!FindElement(rest, name, start, end)) return;
        visit(rest.substr(start, end - start));
        rest = rest.substr(end + close.length());
    }
}

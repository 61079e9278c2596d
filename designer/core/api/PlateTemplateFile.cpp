#include "PlateTemplateFile.h"
#include <cstdio>
#include <map>
#include "TaggedText.h"
#include "Utf8Text.h"
#include "platform/Cp1252.h"
#include "platform/RegularFile.h"

namespace {

// Characters of template, substitution and forbidden blocks one read visits, nested blocks
// counted each time: bounds the work of a file built to repeat its text.
constexpr size_t kReadBudget = 16u << 20;

// Every "<prefix n>" ... "<\prefix n>" element of text with 1 <= n <= last (n written with
// fmt), in ascending n, each value as GetTagValue gives it: from the first opening tag to
// the first closing tag when that comes after it. One pass over the text, so only blocks
// that are there cost anything, whatever the counts say. budget: characters the values may
// add up to (nested blocks repeat their text); blocks past it are left out.
std::vector<std::pair<int, wxString>> Blocks(const wxString& text, const char* prefix, const char* fmt, int last,
                                             size_t& budget)
{
    struct Ends {
        size_t open = wxString::npos, close = wxString::npos;
    };
    std::map<int, Ends> found;
    auto scan = [&](const wxString& tag, bool closing) {
        size_t pos = 0;
        while ((pos = text.find(tag, pos)) != wxString::npos) {
            const size_t p = pos + tag.length();
            size_t q = p;
            while (q < text.length() && text[q] >= '0' && text[q] <= '9' && q - p < 9) q++;
            pos = p;
            if (q == p || q >= text.length() || text[q] != '>') continue;
            const wxString digits = text.Mid(p, q - p);
            long n = 0;
            digits.ToLong(&n);
            if (n < 1 || n > last || wxString::Format(fmt, (int)n) != wxString(prefix) + digits) continue;
            Ends& e = found[(int)n];
            size_t& at = closing ? e.close : e.open;
            if (at == wxString::npos) at = closing ? pos - tag.length() : q + 1;
        }
    };
    scan(wxString("<") + prefix, false);
    scan(wxString("<\\") + prefix, true);
    std::vector<std::pair<int, wxString>> out;
    for (const auto& [n, e] : found) {
        if (e.open == wxString::npos) continue;
        wxString value;
        if (e.close != wxString::npos && e.close >= e.open) {
            const size_t length = e.close - e.open;
            if (length > budget) break;
            budget -= length;
            value = text.substr(e.open, length);
        }
        out.emplace_back(n, value);
    }
    return out;
}

// The first character of a value as a Windows-1252 byte; 0 for an empty value or a
// character that has no byte there.
unsigned char FirstChar(const wxString& v)
{
    if (v.empty()) return 0;
    bool mapped = true;
    const std::string b = WideToCp1252(std::wstring(1, (wchar_t)v[0].GetValue()), &mapped);
    return mapped && b.size() == 1 ? (unsigned char)b[0] : 0;
}

// The one-character text of a byte; code 0 is written empty, which reads back as 0 (a zero
// byte would end the file for every reader).
wxString CharText(unsigned char c)
{
    if (c == 0) return wxString();
    return wxString(Cp1252ToWide(std::string(1, (char)c)));
}

}  // namespace

PlateTemplateFileData ParsePlateTemplateText(const wxString& text, bool echoBlocks)
{
    PlateTemplateFileData d;
    d.useTempl = GetTagInt(text, "USETEMPL");
    d.discard = GetTagInt(text, "DISCARD");
    d.discardPerc = GetTagInt(text, "DISCARDPERC");
    d.forceSub = GetTagInt(text, "FORCESUB");
    d.forceSubPerc = GetTagInt(text, "FORCESUBPERC");
    const int n = GetTagInt(text, "NUMTEMPL");
    printf("Found %d templates\n", n);
    size_t budget = kReadBudget;
    for (const auto& [i, block] : Blocks(text, "TEMPLATE", "TEMPLATE%03d", n, budget)) {
        if (echoBlocks) printf("TEMPLATE%d SUBSTR:%s\n", i, ToUtf8(block).c_str());
        PlateTemplateRecord t;
        t.id = GetTagInt(block, "ID");
        t.numRow = GetTagInt(block, "NUMROW");
        t.templ1 = GetTagValue(block, "TEMPL1");
        t.templ2 = GetTagValue(block, "TEMPL2");
        t.isoCountry = GetTagValue(block, "ISOCOUNTRY");
        t.idCountry = GetTagInt(block, "IDCOUNTRY");
        t.ffMin = GetTagInt(block, "FFMIN");
        t.ffMax = GetTagInt(block, "FFMAX");
        t.use = GetTagInt(block, "USE");
        for (const auto& [k, sub] : Blocks(block, "SUBCHAR", "SUBCHAR%d", GetTagInt(block, "NUMSUBS"), budget)) {
            t.substitutions.emplace_back(FirstChar(GetTagValue(sub, "ORIGCHAR")),
                                         FirstChar(GetTagValue(sub, "NEWCHAR")));
        }
        for (const auto& [k, forb] : Blocks(block, "FORBCHAR", "FORBCHAR%d", GetTagInt(block, "NUMFORB"), budget))
            t.forbidden.push_back(FirstChar(forb));
        d.templates.push_back(std::move(t));
    }
    return d;
}

wxString DecodePlateTemplateBytes(const std::string& raw)
{
    std::string bytes = raw;
    const size_t zero = bytes.find('\0');
    if (zero != std::string::npos) bytes.resize(zero);
    if (bytes.empty()) return wxString();
    wxString text = wxString::FromUTF8(bytes.data(), bytes.size());
    if (text.empty()) text = wxString(Cp1252ToWide(bytes));
    return text;
}

PlateTemplateFileResult ReadPlateTemplateFile(const std::string& path, PlateTemplateFileData& out, bool echoBlocks)
{
    std::string bytes;
    if (path.empty()) return PlateTemplateFileResult::Missing;
    switch (ReadRegularFile(path, bytes, kPlateTemplateFileMaxBytes)) {
    case RegularFileResult::Missing: return PlateTemplateFileResult::Missing;
    case RegularFileResult::Failed: return PlateTemplateFileResult::Failed;
    case RegularFileResult::Ok: break;
    }
    out = ParsePlateTemplateText(DecodePlateTemplateBytes(bytes), echoBlocks);
    return PlateTemplateFileResult::Ok;
}

bool IsPlateTemplateText(const wxString& text)
{
    for (const char* name : {"DORVANE_TEMPLATES_FILE", "USETEMPL", "DISCARD", "DISCARDPERC", "FORCESUB",
                             "FORCESUBPERC", "NUMTEMPL"}) {
        if (HasTagElement(text, name)) return true;
    }
    return false;
}

std::string FormatPlateTemplateFile(const PlateTemplateFileData& d)
{
    wxString text;
    OpenTag(text, "DORVANE_TEMPLATES_FILE");
    AddIntTag(text, "USETEMPL", d.useTempl);
    AddIntTag(text, "DISCARD", d.discard);
    AddIntTag(text, "DISCARDPERC", d.discardPerc);
    AddIntTag(text, "FORCESUB", d.forceSub);
    AddIntTag(text, "FORCESUBPERC", d.forceSubPerc);
    AddIntTag(text, "NUMTEMPL", (int)d.templates.size());
    for (size_t i = 0; i < d.templates.size(); ++i) {
        const PlateTemplateRecord& t = d.templates[i];
        const wxString block = wxString::Format("TEMPLATE%03d", (int)(i + 1));
        OpenTag(text, block);
        AddIntTag(text, "ID", t.id);
        AddIntTag(text, "NUMROW", t.numRow);
        AddTag(text, "TEMPL1", t.templ1);
        AddTag(text, "TEMPL2", t.templ2);
        AddTag(text, "ISOCOUNTRY", t.isoCountry);
        AddIntTag(text, "IDCOUNTRY", t.idCountry);
        AddIntTag(text, "FFMIN", t.ffMin);
        AddIntTag(text, "FFMAX", t.ffMax);
        AddIntTag(text, "USE", t.use);
        AddIntTag(text, "NUMFORB", (int)t.forbidden.size());
        for (size_t k = 0; k < t.forbidden.size(); ++k)
            AddTag(text, wxString::Format("FORBCHAR%d", (int)(k + 1)), CharText(t.forbidden[k]));
        AddIntTag(text, "NUMSUBS", (int)t.substitutions.size());
        for (size_t k = 0; k < t.substitutions.size(); ++k) {
            const wxString sub = wxString::Format("SUBCHAR%d", (int)(k + 1));
            OpenTag(text, sub);
            AddTag(text, "ORIGCHAR", CharText(t.substitutions[k].first));
            AddTag(text, "NEWCHAR", CharText(t.substitutions[k].second));
            CloseTag(text, sub);
        }
        CloseTag(text, block);
    }
    CloseTag(text, "DORVANE_TEMPLATES_FILE");
    return ToUtf8(text);
}

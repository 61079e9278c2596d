#include "PlateTemplateSet.h"
#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>
#include "TaggedText.h"
#include "platform/RegularFile.h"

namespace {

// Every "<prefix n>" ... "<\prefix n>" element of text with 1 <= n <= last (n written with
// fmt), in ascending n, each value as GetTagValue gives it: from the first opening tag to
// the first closing tag when that comes after it. One pass over the text, so only blocks
// that are there cost anything, whatever the counts say. budget: characters the values may
// add up to (nested blocks repeat their text); blocks past it are left out.
std::vector<std::pair<int, wxString>> Blocks(const wxString& text, const char* prefix, const char* fmt, int last,
                                             size_t& budget) {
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

unsigned char FirstChar(const wxString& v) {
    if (v.empty()) return 0;
    wxUniChar c = v[0];
    return c.GetValue() < 256 ? (unsigned char)c.GetValue() : (unsigned char)'?';
}

}  // namespace

void PlateTemplateSet::Read(const wxString& path, bool echoBlocks) {
    // Only a regular file of a template file's size: a FIFO or a device in its place is not
    // waited on or read without end.
    std::string bytes;
    if (path.empty() || ReadRegularFile(path.utf8_string(), bytes, kMaxFileBytes) != RegularFileResult::Ok) {
        useTempl = discard = discardPerc = forceSub = forceSubPerc = 0;
        templates.clear();
        return;
    }
    size_t zero = bytes.find('\0');
    if (zero != std::string::npos) bytes.resize(zero);
    wxString text = wxString::FromUTF8(bytes.data(), bytes.size());
    if (text.empty() && !bytes.empty()) text = wxString(bytes.data(), wxConvISO8859_1, bytes.size());
    ReadText(text, echoBlocks);
}

void PlateTemplateSet::ReadText(const wxString& text, bool echoBlocks) {
    templates.clear();
    useTempl = GetTagInt(text, "USETEMPL");
    discard = GetTagInt(text, "DISCARD");
    discardPerc = GetTagInt(text, "DISCARDPERC");
    forceSub = GetTagInt(text, "FORCESUB");
    forceSubPerc = GetTagInt(text, "FORCESUBPERC");
    int n = GetTagInt(text, "NUMTEMPL");
    printf("Found %d templates\n", n);
    size_t budget = kReadBudget;
    for (const auto& [i, block] : Blocks(text, "TEMPLATE", "TEMPLATE%03d", n, budget)) {
        if (echoBlocks) printf("TEMPLATE%d SUBSTR:%s\n", i, (const char*)block.utf8_str());
        if (block.empty()) continue;  // all defaults: USE 0, dropped
        PlateTemplate t;
        t.id = GetTagInt(block, "ID");
        t.numRow = GetTagInt(block, "NUMROW");
        t.templ1 = GetTagValue(block, "TEMPL1");
        t.templ2 = GetTagValue(block, "TEMPL2");
        t.isoCountry = GetTagValue(block, "ISOCOUNTRY");
        t.idCountry = GetTagInt(block, "IDCOUNTRY");
        t.ffMin = GetTagInt(block, "FFMIN");
        t.ffMax = GetTagInt(block, "FFMAX");
        int use = GetTagInt(block, "USE");
        for (const auto& [j, sub] : Blocks(block, "SUBCHAR", "SUBCHAR%d", GetTagInt(block, "NUMSUBS"), budget)) {
            t.substitutions.emplace_back(FirstChar(GetTagValue(sub, "ORIGCHAR")),
                                         FirstChar(GetTagValue(sub, "NEWCHAR")));
        }
        for (const auto& [j, forb] : Blocks(block, "FORBCHAR", "FORBCHAR%d", GetTagInt(block, "NUMFORB"), budget))
            t.forbidden.push_back(FirstChar(forb));
        if (use != 0) templates.push_back(t);
    }
}

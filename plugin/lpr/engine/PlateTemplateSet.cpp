#include "PlateTemplateSet.h"
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include "TaggedText.h"

namespace {

// The highest number n for which "<prefix n>" (written with fmt) occurs in text. Counts read
// from the file are capped by it, so a huge count costs nothing.
int HighestBlock(const wxString& text, const char* prefix, const char* fmt) {
    wxString open = wxString("<") + prefix;
    int best = 0;
    size_t pos = 0;
    while ((pos = text.find(open, pos)) != wxString::npos) {
        size_t p = pos + open.length();
        size_t q = p;
        while (q < text.length() && text[q] >= '0' && text[q] <= '9' && q - p < 9) q++;
        if (q > p && q < text.length() && text[q] == '>') {
            wxString digits = text.Mid(p, q - p);
            long n = 0;
            digits.ToLong(&n);
            if (n > best && wxString::Format(fmt, (int)n) == wxString(prefix) + digits) best = (int)n;
        }
        pos = p;
    }
    return best;
}

unsigned char FirstChar(const wxString& v) {
    if (v.empty()) return 0;
    wxUniChar c = v[0];
    return c.GetValue() < 256 ? (unsigned char)c.GetValue() : (unsigned char)'?';
}

}  // namespace

void PlateTemplateSet::Read(const wxString& path, bool echoBlocks) {
    std::ifstream in(path.utf8_string(), std::ios::binary);
    if (path.empty() || !in) {
        useTempl = discard = discardPerc = forceSub = forceSubPerc = 0;
        templates.clear();
        return;
    }
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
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
    int last = std::min(n, HighestBlock(text, "TEMPLATE", "TEMPLATE%03d"));
    for (int i = 1; i <= last; i++) {
        wxString block = GetTagValue(text, wxString::Format("TEMPLATE%03d", i));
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
        int numSubs = std::min(GetTagInt(block, "NUMSUBS"), HighestBlock(block, "SUBCHAR", "SUBCHAR%d"));
        int numForb = std::min(GetTagInt(block, "NUMFORB"), HighestBlock(block, "FORBCHAR", "FORBCHAR%d"));
        for (int j = 1; j <= numSubs; j++) {
            wxString sub = GetTagValue(block, wxString::Format("SUBCHAR%d", j));
            t.substitutions.emplace_back(FirstChar(GetTagValue(sub, "ORIGCHAR")),
                                         FirstChar(GetTagValue(sub, "NEWCHAR")));
        }
        for (int j = 1; j <= numForb; j++)
            t.forbidden.push_back(FirstChar(GetTagValue(block, wxString::Format("FORBCHAR%d", j))));
        if (use != 0) templates.push_back(t);
    }
}

// Matching of a candidate's readings against the plate templates.
#include <algorithm>
#include <cmath>
#include "CandidateAnalysis.h"
#include "LprProfile.h"

namespace {

// Gives the character of the other class, letter for digit or digit for letter, and 0 when there
// is none. It is not symmetric: D gives 0, but 0 gives O.
int LookAlike(int c) {
    switch (c) {
    case '0': return 'O';
    case '1': return 'I';
    case '8': return 'B';
    case 'B': return '8';
    case 'D': return '0';
    case 'O': return '0';
    case 'I': return '1';
    case 'T': return '1';
    default: return 0;
    }
}

bool IsLetter(int c) { return c >= 'A' && c <= 'Z'; }
bool IsDigit(int c) { return c >= '0' && c <= '9'; }

// Leaves a character its best entry and, where possible, one alternative of the other class, so
// that trying it changes the mask and not merely the text.
void Prune(ArrayCar& e) {
    if (e.size() >= 2) {
        bool letter = IsLetter(e[0].code), digit = IsDigit(e[0].code);
        for (size_t i = 1; i < e.size();) {
            if ((letter && IsLetter(e[i].code)) || (digit && IsDigit(e[i].code))) e.erase(e.begin() + i);
            else i++;
        }
    }
    if (e.size() >= 2 && std::abs(e[0].confidence - e[1].confidence) > 20) e.erase(e.begin() + 1);
    if (e.size() == 1) {
        int l = LookAlike(e[0].code);
        // The limit of 11 keeps the added alternative's confidence at 1 or more: an 8 read with 80
        // gains a B with 70.
        if (l && e[0].confidence >= 11) e.push_back({(std::uint16_t)l, e[0].confidence - 10});
    }
    if (e.size() >= 2) {
        int l = LookAlike(e[0].code);
        // The look-alike replaces the code that was read second but keeps its confidence: 8 with
        // 80 and S with 65 become 8 and B with 65.
        if (l) e[1].code = (std::uint16_t)l;
    }
}

int GapDots(const ComponenteConnessa& cur, const ComponenteConnessa& next) {
    if (cur.x + cur.w >= next.x) return 0;
    int gap = next.x - (cur.x + cur.w);
    int Q = (cur.h + next.h) / 2;
    if (Q == 0) Q = 1;
    // L is the gap in tenths of half a character height, and each half height is one dot. With
    // height 20, a gap of 12 gives L = 12 and one dot, a gap of 16 gives L = 16 and two.
    int L = gap * 1000 / Q * 10 / 500;
    return L / 10 + (L % 10 > 5 ? 1 : 0);
}

PlateTemplate NotFound() {
    PlateTemplate t;
    t.templ1 = "Not Found";
    t.isoCountry = "Not Found";
    t.idCountry = -1;
    t.score = 0;
    t.templateIndex = -1;
    return t;
}

// Expands the reads into every combination of alternatives, scores each against the templates and
// keeps the best pair in c. It rewrites c.chars, the read entries and set.readings, so two
// candidates must not be matched on one set at the same time.
int Match(CandidatoTarga& c, PlateTemplateSet& set, const LprProfile& profile, bool twoRows) {
    if (set.useTempl == 0) return 0;
    if (twoRows && !c.reads.empty()) {
        int top = INT32_MIN, bottom = INT32_MAX;
        for (const ComponenteConnessa& r : c.reads) {
            top = std::max(top, r.y);
            bottom = std::min(bottom, r.y + r.h);
        }
        // The split lies between the lowest top edge and the highest bottom edge. Rows at y 10 and
        // 40, both 20 high, give (40 + 30) / 2 = 35, with centres 20 and 50 on either side.
        int split = (top + bottom) / 2;
        for (ComponenteConnessa& r : c.reads) r.row = r.y + r.h / 2 < split ? 1 : 2;
    }
    set.readings.clear();
    c.chars = c.reads;
    DominantAspect(c);
    for (ComponenteConnessa& r : c.reads) Prune(r.entries);
    int n = (int)c.reads.size();
    // The combinations double with each character; this bound keeps them at 2^14 = 16384 or fewer.
    if (n >= 15) return -1;
    // Bit i of k selects the second entry of character i: k = 5 takes it for characters 0 and 2.
    // At k = 0 all characters use their first entry.
    for (long k = 0; k < (1L << n); k++) {
        PlateTemplate rd;
        wxString top, bottom;
        long sum = 0, count = 0;
        bool dropped = false;
        for (int i = 0; i < n && !dropped; i++) {
            const ComponenteConnessa& pos = c.reads[i];
            bool second = (k >> i) & 1;
            // A combination asking for a missing second entry is dropped, as it would only repeat
            // another one. A character without entries drops them all, and nothing matches.
            if (pos.entries.empty() || (second && pos.entries.size() < 2)) { dropped = true; break; }
            const CharAlternative& alt = pos.entries[second ? 1 : 0];
            sum += alt.confidence;
            count++;
            rd.readText += wxUniChar(alt.code);
            wxString& mask = (!twoRows || pos.row == 1) ? top : bottom;
            mask += IsLetter(alt.code) ? "C" : "N";
            // Gaps count only within a row; the step from the upper to the lower row is shown by #
            // in readMask.
            if (i + 1 < n && (!twoRows || c.reads[i + 1].row == pos.row))
                mask += wxString('.', GapDots(pos, c.reads[i + 1]));
        }
        if (dropped) continue;
        rd.meanConfidence = count ? (int)(sum / count) : 0;
        if (twoRows) {
            rd.topMask = top;
            rd.bottomMask = bottom;
            rd.readMask = wxString::Format("%s#%s", top, bottom);
        } else {
            rd.readMask = top;
        }
        if (k == 0) c.originalRead = rd;
        set.readings.push_back(rd);
    }
    int want = twoRows ? 2 : 1;
    for (PlateTemplate& r : set.readings) {
        // Starting from 0 means a template needs a positive score to be taken, and the first of
        // equal templates stays.
        int best = 0, index = -1;
        for (size_t p = 0; p < set.templates.size(); p++) {
            const PlateTemplate& t = set.templates[p];
            if (t.numRow != want) continue;
            if (profile.formFactorWindow && !(t.ffMin <= c.formFactor && c.formFactor < t.ffMax)) continue;
            int s = twoRows ? (MaskSimilarity(r.topMask, t.templ1, profile) + MaskSimilarity(r.bottomMask, t.templ2, profile)) / 2
                            : MaskSimilarity(r.readMask, t.templ1, profile);
            int ff = FormFactorScore(t, c.formFactor);
            // With s = 85 and ff = 60 the mean gives 72 and the product 51, so the product
            // punishes one weak part harder.
            int P = profile.productScore ? ff * s / 100 : (s + ff) / 2;
            if (P > best) { best = P; index = (int)p; }
        }
        r.score = best;
        r.templateIndex = index;
    }
    const PlateTemplate* chosen = nullptr;
    int chosenScore = 0, chosenConf = 0;
    for (const PlateTemplate& r : set.readings) {
        bool take;
        if (!profile.strictTies) {
            // Equal scores go to the higher mean confidence. If that is equal too the earlier
            // reading stays, so the original reading wins a full tie.
            take = r.score > chosenScore || (r.score == chosenScore && r.meanConfidence > chosenConf);
        } else {
            take = r.score > chosenScore ||
                   (chosen && r.score == chosenScore && r.meanConfidence > chosenConf &&
                    (twoRows ? r.score > 0 : r.templateIndex >= 0));
        }
        if (take) {
            chosen = &r;
            chosenScore = r.score;
            chosenConf = r.meanConfidence;
        }
    }
    bool matched = chosen && chosen->templateIndex >= 0 && (!profile.strictTies || chosen->score > 0);
    if (!matched) {
        c.bestRead = NotFound();
        c.bestTemplate = NotFound();
        if (set.discard) {
            c.text.clear();
            c.confidenceSum = 0;
        }
        return 0;
    }
    c.bestRead = *chosen;
    c.bestTemplate = set.templates[chosen->templateIndex];
    // Only here does the chosen reading replace the text; otherwise c.text stays as it was, even
    // if another combination matched better.
    if (set.forceSub && chosen->score >= set.forceSubPerc) {
        std::string t = chosen->readText.ToStdString();
        // The pairs run one after another over the whole text, so a later pair also changes what
        // an earlier one put in.
        for (const auto& sub : c.bestTemplate.substitutions) {
            if (sub.second == 0) continue;  // an empty replacement would cut the text short
            for (char& ch : t)
                if ((unsigned char)ch == sub.first) ch = (char)sub.second;
        }
        c.text = wxString(t.data(), wxConvISO8859_1, t.size());
    }
    // This test comes after the substitution and overrides it; bestRead and bestTemplate stay
    // filled.
    if (set.discard && chosen->score < set.discardPerc) {
        c.text.clear();
        c.confidenceSum = 0;
    }
    return 0;
}

}  // namespace

int FormFactorScore(const PlateTemplate& t, int formFactor) {
    int mid = (t.ffMin + t.ffMax) / 2;
    int bound = mid < formFactor ? t.ffMax : t.ffMin;
    // The spread is half the template's window, but at least 20 so that narrow windows do not fall
    // off too fast. For 400 to 500 and a form factor of 470 the result is 100 * exp(-20 / 750),
    // cut to 97.
    int spread = std::max(std::abs(bound - mid), 20);
    return (int)(100.0 * std::exp(-(double)std::abs(mid - formFactor) / (15.0 * spread)));
}

// Walks both masks together: a wrong symbol costs 15 and a dot on one side 3. What is left of the
// longer mask costs only through the symbol counts. CCNNN against CCCNN gives 100 - 15 - 25 - 25 =
// 35 with a count penalty of 25. The result can be negative.
int MaskSimilarity(wxString a, wxString b, const LprProfile& profile) {
    int score = 100;
    size_t i = 0, k = 0;
    while (i < a.length() && k < b.length()) {
        wxUniChar x = a[i], y = b[k];
        bool dx = x == '.', dy = y == '.';
        if (!dx && !dy) {
            bool same = x == y || (profile.starMatches && (x == '*' || y == '*'));
            if (!same) score -= 15;
            i++;
            k++;
        } else if (dx && dy) {
            i++;
            k++;
        } else {
            score -= 3;
            if (dx) i++;
            else k++;
        }
    }
    auto count = [](const wxString& s, char ch) { return (int)std::count(s.begin(), s.end(), wxUniChar(ch)); };
    score -= profile.countPenalty * std::abs(count(a, 'C') - count(b, 'C'));
    score -= profile.countPenalty * std::abs(count(a, 'N') - count(b, 'N'));
    return score;
}

int MatchOneRow(CandidatoTarga& c, PlateTemplateSet& set, const LprProfile& profile) {
    return Match(c, set, profile, false);
}

int MatchTwoRows(CandidatoTarga& c, PlateTemplateSet& set, const LprProfile& profile) {
    return Match(c, set, profile, true);
}

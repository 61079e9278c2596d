/*
 * Checks how a read plate is compared with the country templates: its letters and digits become a
 * mask, the mask and the box shape are scored against the templates, and the best pair of reading
 * and template is kept. Candidate turns a list of positions into the candidate the matcher takes,
 * Row makes evenly spaced positions, and Templ and Set supply the templates and their settings.
 * The match writes its outcome into the candidate and the tried readings into the set, so each
 * case builds both anew. MatchOneRow serves one-row plates and MatchTwoRows two-row ones.
 */
#include <gtest/gtest.h>
#include "CandidateAnalysis.h"
#include "LprProfile.h"

namespace {

const LprProfile kMT = LprProfile::MultiThreaded();
const LprProfile kST = LprProfile::SingleThreaded();

// One character position: its box and its alternatives, best first. The default box of 16 x 32 has
// the form factor 16 * 1000 / 32 = 500, the middle of Templ's default range.
struct Pos {
    int x;
    std::vector<std::pair<char, int>> alts;
    int y = 0, w = 16, h = 32;
};

// Fills text and confidenceSum from the first alternative of each position, so alts must not be
// empty. Five characters at 90 give a sum of 450.
CandidatoTarga Candidate(const std::vector<Pos>& positions, int rowCount = 1) {
    CandidatoTarga c;
    c.rowCount = rowCount;
    for (const Pos& p : positions) {
        ComponenteConnessa r;
        r.x = p.x; r.y = p.y; r.w = p.w; r.h = p.h;
        for (auto& a : p.alts) r.entries.push_back({(std::uint16_t)a.first, a.second});
        c.reads.push_back(r);
        c.text += wxUniChar(p.alts[0].first);
        c.confidenceSum += p.alts[0].second;
    }
    return c;
}

// Positions 16 wide with a 4-pixel gap: no dots between them.
std::vector<Pos> Row(const std::string& text, int conf = 90, int gapAfter = -1, int gap = 0) {
    std::vector<Pos> v;
    int x = 0;
    for (size_t i = 0; i < text.size(); i++) {
        v.push_back({x, {{text[i], conf}}});
        // The pitch of 20 is widened once, after position gapAfter; -1 matches no index, so the
        // spacing stays even.
        x += 20 + ((int)i == gapAfter ? gap : 0);
    }
    return v;
}

// The country values "XX" and 7 differ from the "Not Found" and -1 of the not-found record, so a
// test can tell a match from none.
PlateTemplate Templ(const char* mask, int ffMin = 400, int ffMax = 600, int rows = 1, const char* mask2 = "") {
    PlateTemplate t;
    t.numRow = rows;
    t.templ1 = mask;
    t.templ2 = mask2;
    t.ffMin = ffMin;
    t.ffMax = ffMax;
    t.isoCountry = "XX";
    t.idCountry = 7;
    return t;
}

// Turns the matching on; the discard and substitution settings keep their defaults unless a test
// sets them.
PlateTemplateSet Set(std::vector<PlateTemplate> t) {
    PlateTemplateSet s;
    s.useTempl = 1;
    s.templates = std::move(t);
    return s;
}

}  // namespace

TEST(MaskSimilarity, Table) {
    // One character too many costs the threaded edition 25 points and the single-threaded one 10,
    // while a dot in the mask costs both 3.
    struct Case { const char* a; const char* b; int mt, st; } cases[] = {
        {"CCNNN", "CCNNN", 100, 100},
        {"CC.NNN", "CCNNN", 97, 97},
        {"CCNNN", "CCNNNN", 75, 90},
        {"CNNNN", "CCNNN", 35, 65},
        {"CC*NN", "CCNNN", 60, 90},     // "*" matches only in the single-threaded edition
        {"", "", 100, 100},
        {"CCNNN", "XXNNN", 20, 50},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MaskSimilarity(c.a, c.b, kMT), c.mt) << c.a << " " << c.b;
        EXPECT_EQ(MaskSimilarity(c.a, c.b, kST), c.st) << c.a << " " << c.b;
    }
}

TEST(FormFactorScore, Table) {
    // Points fall with the distance from the middle of the range and do not drop to nothing at its
    // ends: 150 away from 500 gives 90, 200 away gives 87.
    struct Case { int ffMin, ffMax, f, score; } cases[] = {
        {400, 600, 500, 100}, {400, 600, 650, 90}, {400, 600, 300, 87}, {0, 0, 500, 18}};
    for (const Case& c : cases) EXPECT_EQ(FormFactorScore(Templ("C", c.ffMin, c.ffMax), c.f), c.score);
}

TEST(TemplateMatcher, GapDots) {
    struct Case { int gap; const char* mask; } cases[] = {
        {8, "CCNNN"}, {10, "CC.NNN"}, {16, "CC.NNN"}, {29, "CC..NNN"}, {-5, "CCNNN"}};
    for (const Case& c : cases) {
        std::vector<Pos> v = Row("AB123");
        // 16 wide at a pitch of 16: touching; then the gap after the second.
        for (size_t i = 0; i < v.size(); i++) v[i].x = (int)i * 16 + (i >= 2 ? c.gap : 0);
        CandidatoTarga cand = Candidate(v);
        PlateTemplateSet set = Set({Templ("CCNNN")});
        // Each dot stands for a wide gap: 8 pixels are too few, 10 and 16 give one dot, 29 gives
        // two, and overlapping boxes (-5) give none. The template has no dots, and the call still
        // returns 0.
        ASSERT_EQ(MatchOneRow(cand, set, kMT), 0);
        EXPECT_EQ(cand.originalRead.readMask, c.mask) << c.gap;
    }
}

TEST(TemplateMatcher, PruningAndLookAlikes) {
    // "0" 90 and "O" 60: the 30 apart removes "O", the look-alike step brings it back at 80.
    CandidatoTarga c = Candidate({{0, {{'A', 90}}}, {20, {{'B', 70}, {'8', 65}, {'R', 50}}},
                                  {40, {{'0', 90}, {'O', 60}}}, {60, {{'1', 10}}}, {80, {{'1', 11}}}});
    PlateTemplateSet set = Set({Templ("CCNNN")});
    ASSERT_EQ(MatchOneRow(c, set, kMT), 0);
    // "R" is 20 below "B" and is dropped; "8" is only 5 below and stays, with its own 65.
    ASSERT_EQ(c.reads[1].entries.size(), 2u);
    EXPECT_EQ(c.reads[1].entries[1].code, '8');
    EXPECT_EQ(c.reads[1].entries[1].confidence, 65);
    ASSERT_EQ(c.reads[2].entries.size(), 2u);
    EXPECT_EQ(c.reads[2].entries[1].code, 'O');
    EXPECT_EQ(c.reads[2].entries[1].confidence, 80);
    // A look-alike enters 10 below its original and must stay above 0: "1" at 10 would give "I" at
    // 0 and gets none, "1" at 11 gives "I" at 1.
    EXPECT_EQ(c.reads[3].entries.size(), 1u);
    ASSERT_EQ(c.reads[4].entries.size(), 2u);
    EXPECT_EQ(c.reads[4].entries[1].code, 'I');
    EXPECT_EQ(c.reads[4].entries[1].confidence, 1);
    // Positions 1, 2 and 4 have two alternatives: 8 readings.
    EXPECT_EQ(set.readings.size(), 8u);
    // originalRead keeps the first choices. Here they are also the best reading, because "8", "O"
    // or "I" would each break the mask CCNNN.
    EXPECT_EQ(c.originalRead.readText, "AB011");
    EXPECT_EQ(c.bestRead.readText, "AB011");
    EXPECT_EQ(c.bestTemplate.templ1, "CCNNN");
    EXPECT_EQ(c.bestRead.templateIndex, 0);
}

TEST(TemplateMatcher, BestReadingAndTemplateChoice) {
    // Template 1 wants a letter in the middle: the reading with "O" matches it fully (100), the
    // first-choice reading only reaches 75 against template 0.
    CandidatoTarga c = Candidate({{0, {{'A', 90}}}, {20, {{'B', 90}}}, {40, {{'0', 90}, {'O', 85}}},
                                  {60, {{'1', 90}}}, {80, {{'2', 90}}}});
    c.formFactor = 500;
    PlateTemplateSet set = Set({Templ("CCNNNN"), Templ("CCCNN")});
    ASSERT_EQ(MatchOneRow(c, set, kMT), 0);
    EXPECT_EQ(c.bestRead.readText, "ABO12");
    // The mean is (4 * 90 + 85) / 5 = 89.
    EXPECT_EQ(c.bestRead.meanConfidence, 89);
    EXPECT_EQ(c.bestRead.templateIndex, 1);
    EXPECT_EQ(c.text, "AB012");  // no forced substitution: the text stays as read
    EXPECT_EQ(c.originalRead.readMask, "CCNNN");
    EXPECT_EQ(c.bestRead.score, 100);
    EXPECT_EQ(c.bestTemplate.templ1, "CCCNN");
    // With equal scores the higher mean confidence wins: the first-choice reading.
    CandidatoTarga d = Candidate({{0, {{'A', 90}}}, {20, {{'B', 90}}}, {40, {{'0', 90}, {'O', 85}}},
                                  {60, {{'1', 90}}}, {80, {{'2', 90}}}});
    PlateTemplateSet both = Set({Templ("CCNNN"), Templ("CCCNN")});
    ASSERT_EQ(MatchOneRow(d, both, kMT), 0);
    // Its mean is 90, against 89 for the reading with "O".
    EXPECT_EQ(d.bestRead.readText, "AB012");
    EXPECT_EQ(d.bestRead.templateIndex, 0);
}

TEST(TemplateMatcher, DiscardAndForcedSubstitutionThresholds) {
    // Mask CCNNN against template CCNNN with the form factor in the middle: score 100.
    // FFMIN/FFMAX far off lower the score to a chosen value: s = 100, P = (100 + ff) / 2.
    struct Case { int discard, discardPerc, forceSub, forceSubPerc; int ffMin, ffMax; const char* text; int sum; } cases[] = {
        {1, 60, 0, 0, 400, 600, "AB012", 450},     // score 100: kept
        {1, 101, 0, 0, 400, 600, "", 0},           // below the discard percentage
        {0, 0, 1, 100, 400, 600, "DB0I2", 450},    // score 100 >= 100: substitutions applied
        {0, 0, 1, 101, 400, 600, "AB012", 450},    // 100 < 101: not applied
    };
    for (const Case& k : cases) {
        CandidatoTarga c = Candidate(Row("AB012"));
        c.formFactor = 500;
        PlateTemplate t = Templ("CCNNN", k.ffMin, k.ffMax);
        // The substitutions build on each other in list order: "A" becomes "O" and then "D". A
        // target of 0 leaves the character as it is, so "2" stays.
        t.substitutions = {{'A', 'O'}, {'O', 'D'}, {'1', 'I'}, {'2', 0}};
        PlateTemplateSet set = Set({t});
        set.discard = k.discard; set.discardPerc = k.discardPerc;
        set.forceSub = k.forceSub; set.forceSubPerc = k.forceSubPerc;
        c.text = "AB012";
        // Rows are 16 wide with a pitch of 20: CCNNN, the form factor 500 of 16 x 32.
        ASSERT_EQ(MatchOneRow(c, set, kMT), 0);
        // The score stays in bestRead even when the text is discarded; the confidence sum falls to
        // 0 together with the text.
        EXPECT_EQ(c.bestRead.score, 100);
        EXPECT_EQ(c.text, k.text);
        EXPECT_EQ(c.confidenceSum, k.sum);
    }
}

TEST(TemplateMatcher, NoTemplateGivesTheNotFoundRecord) {
    struct Case { LprProfile profile; std::vector<PlateTemplate> templates; int discard; const char* text; } cases[] = {
        {kMT, {Templ("CCNNN", 400, 600, 2)}, 0, "AB012"},  // wrong row count
        {kMT, {}, 1, ""},
        {kST, {Templ("CCNNN", 400, 500)}, 1, ""},          // FFMAX equal to the form factor: excluded
    };
    for (const Case& k : cases) {
        CandidatoTarga c = Candidate(Row("AB012"));
        PlateTemplateSet set = Set(k.templates);
        set.discard = k.discard;
        // Finding no template is not an error: the call returns 0 and the record tells the caller.
        // The text is emptied only in the cases that set discard.
        ASSERT_EQ(MatchOneRow(c, set, k.profile), 0);
        EXPECT_EQ(c.bestRead.templateIndex, -1);
        EXPECT_EQ(c.bestTemplate.templ1, "Not Found");
        EXPECT_EQ(c.bestTemplate.isoCountry, "Not Found");
        EXPECT_EQ(c.bestTemplate.idCountry, -1);
        EXPECT_EQ(c.text, k.text);
    }
    // FFMIN equal to the form factor takes part.
    CandidatoTarga c = Candidate(Row("AB012"));
    PlateTemplateSet set = Set({Templ("CCNNN", 500, 600)});
    ASSERT_EQ(MatchOneRow(c, set, kST), 0);
    EXPECT_EQ(c.bestRead.templateIndex, 0);
    // Single-threaded score: ff * s / 100 = 90 * 100 / 100 (mid 550, spread 50, |550 - 500| / 750).
    EXPECT_EQ(c.bestRead.score, 93);
}

TEST(TemplateMatcher, OffWhenTemplatesAreNotUsed) {
    CandidatoTarga c = Candidate(Row("AB012"));
    PlateTemplateSet set = Set({Templ("CCNNN")});
    // With templates off the call returns 0 without filling chars or the read mask, so a return of
    // 0 alone does not prove a match.
    set.useTempl = 0;
    EXPECT_EQ(MatchOneRow(c, set, kMT), 0);
    EXPECT_TRUE(c.chars.empty());
    EXPECT_EQ(c.bestRead.templateIndex, -1);
    EXPECT_TRUE(c.originalRead.readMask.empty());
}

TEST(TemplateMatcher, FifteenPositionsAreTooMany) {
    CandidatoTarga c = Candidate(Row("ABCDEFGHJKLMNPR"));
    PlateTemplateSet set = Set({Templ("CCNNN")});
    // A refused candidate leaves no readings in the set and keeps its text as read.
    EXPECT_EQ(MatchOneRow(c, set, kMT), -1);
    EXPECT_TRUE(set.readings.empty());
    EXPECT_EQ(c.text, "ABCDEFGHJKLMNPR");
}

TEST(TemplateMatcher, TwoRowsSplitByCentres) {
    // The boxes are 32 high, so the centres lie at 16 and 56 and the rows part between them. The x
    // values start again at 0 in the second row, so x alone could not order the characters.
    std::vector<Pos> v = {{0, {{'A', 90}}, 0}, {20, {{'B', 90}}, 0}, {0, {{'1', 90}}, 40}, {20, {{'2', 90}}, 40},
                          {40, {{'3', 90}}, 40}, {60, {{'4', 90}}, 40}};
    CandidatoTarga c = Candidate(v, 2);
    PlateTemplateSet set = Set({Templ("CC", 400, 600, 2, "NNNN")});
    ASSERT_EQ(MatchTwoRows(c, set, kMT), 0);
    // "#" joins the masks of the two rows; the template holds them apart, as templ1 and templ2.
    EXPECT_EQ(c.originalRead.readMask, "CC#NNNN");
    EXPECT_EQ(c.bestRead.templateIndex, 0);
    EXPECT_EQ(c.bestRead.score, 100);
    ASSERT_EQ(c.chars.size(), 6u);
    EXPECT_EQ(c.chars[0].row, 1);
    EXPECT_EQ(c.chars[2].row, 2);
}

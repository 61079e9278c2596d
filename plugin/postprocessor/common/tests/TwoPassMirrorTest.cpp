/*
 * Runs the mirror on small in-memory lists and compares the writes it asks for, as short strings,
 * with an expected sequence. The order of the strings counts, so the tests also pin that updates
 * and inserts come before deletes.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TwoPassMirror.h"

namespace {

struct E {
    int id;
    wxString plate;
    int list;
    int card;
};

struct Traits {
    static wxString Key(const E& e) { return PlateKey(e.plate); }
    static int List(const E& e) { return e.list; }
    static int Card(const E& e) { return e.card; }
    static int Id(const E& e) { return e.id; }
};

// "U1<10" means copy row 1 updated from master row 10, "I10" master row 10 inserted, "D1" copy row
// 1 deleted.
struct Recorder {
    std::vector<std::string> ops;
    int budget = 1000;   // writes allowed before the link "drops"
    bool Go() { return budget-- > 0; }
    void Update(int id, const E& m) { ops.push_back("U" + std::to_string(id) + "<" + std::to_string(m.id)); }
    void Insert(const E& m) { ops.push_back("I" + std::to_string(m.id)); }
    void Delete(int id) { ops.push_back("D" + std::to_string(id)); }
};

// The table gives master, copy and expected writes in that order; master ids start at 10 and copy
// ids at 1, so a mixed-up id shows.
struct Case {
    const char* name;
    std::vector<E> master, copy;
    std::vector<std::string> ops;
};

TEST(TwoPassMirror, MasterWinsByKeyListAndCard)
{
    const Case cases[] = {
        {"empty master empties the copy", {}, {{1, "AB1", 0, 0}, {2, "CD2", 1, 0}}, {"D1", "D2"}},
        {"new plate inserted", {{10, "AB1", 0, 0}}, {}, {"I10"}},
        {"case and blanks are one key", {{10, " ab1 ", 0, 0}}, {{1, "AB1", 0, 0}}, {"U1<10"}},
        {"tab and lower case", {{10, "ab1\t", 0, 0}}, {{1, "\tAb1", 0, 0}}, {"U1<10"}},
        {"white and black rows apart", {{10, "AB1", 0, 0}, {11, "AB1", 1, 0}}, {{1, "AB1", 0, 0}}, {"U1<10", "I11"}},
        {"list flag changed: new row, old one goes", {{10, "AB1", 1, 0}}, {{1, "AB1", 0, 0}}, {"I10", "D1"}},
        {"card changed keeps the old row", {{10, "AB1", 0, 8}}, {{1, "AB1", 0, 7}}, {"I10"}},
        {"two matches both updated", {{10, "AB1", 0, 0}}, {{1, "AB1", 0, 0}, {2, "ab1", 0, 0}}, {"U1<10", "U2<10"}},
        {"plate gone is deleted", {{10, "AB1", 0, 0}}, {{1, "AB1", 0, 0}, {2, "ZZ9", 0, 0}}, {"U1<10", "D2"}},
    };
    for (const Case& c : cases) {
        Recorder r;
        MirrorTwoPass<Traits>(c.master, c.copy, r);
        EXPECT_EQ(r.ops, c.ops) << c.name;
    }
}

TEST(TwoPassMirror, ALostLinkStopsEveryLaterWrite)
{
    Recorder r;
    // Go() is true twice and false at the third master row, so "I12" is missing. The mirror
    // returns at once, so the delete of copy row 1 is never reached either.
    r.budget = 2;
    MirrorTwoPass<Traits>(std::vector<E>{{10, "A", 0, 0}, {11, "B", 0, 0}, {12, "C", 0, 0}},
                          std::vector<E>{{1, "Z", 0, 0}}, r);
    EXPECT_EQ(r.ops, (std::vector<std::string>{"I10", "I11"}));
}

} // namespace

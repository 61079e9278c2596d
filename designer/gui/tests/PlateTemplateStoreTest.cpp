/*
 * Checks how plate templates are saved, loaded and summed up by country. Most store tests work on
 * real files in a temporary folder: a store built in memory is saved together with a list of
 * countries in use, then loaded into a fresh store and compared. The use flags in the file come
 * from that list and not from the records, which is why saving and loading can change them. Other
 * tests cover files that must be neither read nor replaced. The last ones check the files shipped
 * beside the program and the country lists, which are built from records without any file.
 */
#include <gtest/gtest.h>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include "CountryCodesFile.h"
#include "PlateTemplateStore.h"
#include "DorvTestPaths.h"

namespace {

// A fresh folder under /tmp, removed with everything in it.
struct Folder {
    // mkdtemp writes the final name over the X's, so the template has to be a writable array and
    // not a pointer to a literal.
    Folder()
    {
        char tmpl[] = "/tmp/dorv-templ-XXXXXX";
        if (mkdtemp(tmpl)) path = tmpl;
    }
    // Removes FIFOs and subfolders as well, so the tests need not tidy up what they create.
    ~Folder() { std::filesystem::remove_all(path); }
    std::string file(const char* name) const { return path + "/" + name; }
    wxString wx() const { return wxString::FromUTF8(path); }
    std::string path;
};

// Reads in binary, so that byte comparisons see the file exactly as it is. A missing file gives an
// empty string, which fails against any expected text that is not empty.
std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Replaces the old content. The temporary stream is closed at the end of the statement, so the
// bytes are in the file before the next line reads it.
void WriteBytes(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// A one-row template whose idCountry follows from its id (3 gives 30), so records that were
// swapped or mixed up show in a comparison.
PlateTemplateRecord Templ(int id, const char* iso, int use)
{
    PlateTemplateRecord t;
    t.id = id;
    t.numRow = 1;
    t.templ1 = "CC.NNN";
    t.isoCountry = wxString::FromUTF8(iso);
    t.idCountry = id * 10;
    t.ffMin = 300;
    t.ffMax = 700;
    t.use = use;
    return t;
}

// Four templates for three countries. ITA comes twice, once with use 0 and once with 1, so the
// tests can tell flags kept from the records from flags set by country. The settings have
// different percentages, and the character lists are on the first template alone.
PlateTemplateStore ThreeCountries()
{
    PlateTemplateStore s;
    s.useTempl = 1;
    s.discard = 1;
    s.discardPerc = 55;
    s.forceSub = 0;
    s.forceSubPerc = 70;
    s.templates = {Templ(1, "ITA", 0), Templ(2, "FRA", 1), Templ(3, "ITA", 1), Templ(4, "DEU", 0)};
    s.templates[0].forbidden = {'Q'};
    s.templates[0].substitutions = {{'O', '0'}};
    return s;
}

std::vector<int> Uses(const PlateTemplateStore& s)
{
    std::vector<int> out;
    for (const PlateTemplateRecord& t : s.templates) out.push_back(t.use);
    return out;
}

}  // namespace

TEST(PlateTemplateStore, ASavedFileReadsBackWithUseFromTheCountriesInUse)
{
    Folder dir;
    const wxString path = PlateTemplateStore::PathIn(dir.wx());
    EXPECT_EQ(wxString::FromUTF8(dir.file("templates.xml")), path);
    const PlateTemplateStore saved = ThreeCountries();
    // With ITA in use, the flags 0, 1, 1, 0 are written as 1, 0, 1, 0: both ITA templates go on
    // and FRA goes off, whatever the records say.
    ASSERT_TRUE(saved.SaveTemplates(path, {"ITA"}));
    EXPECT_EQ((std::vector<int>{0, 1, 1, 0}), Uses(saved));   // the store itself is not changed

    PlateTemplateStore back;
    back.LoadTemplates(path);
    EXPECT_EQ(1, back.useTempl);
    EXPECT_EQ(1, back.discard);
    EXPECT_EQ(55, back.discardPerc);
    EXPECT_EQ(0, back.forceSub);
    EXPECT_EQ(70, back.forceSubPerc);
    ASSERT_EQ(4u, back.templates.size());
    EXPECT_EQ((std::vector<int>{1, 0, 1, 0}), Uses(back));
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(saved.templates[i].id, back.templates[i].id);
        EXPECT_EQ(saved.templates[i].isoCountry, back.templates[i].isoCountry);
        EXPECT_EQ(saved.templates[i].idCountry, back.templates[i].idCountry);
        EXPECT_EQ(saved.templates[i].templ1, back.templates[i].templ1);
        EXPECT_EQ(saved.templates[i].ffMax, back.templates[i].ffMax);
    }
    EXPECT_EQ(std::vector<unsigned char>{'Q'}, back.templates[0].forbidden);
    EXPECT_EQ(saved.templates[0].substitutions, back.templates[0].substitutions);
    // No temporary file may stay beside the saved one.
    EXPECT_FALSE(std::filesystem::exists(dir.file("templates.xml.tmp")));
}

TEST(PlateTemplateStore, UseComparesWholeCodesInTheirCase)
{
    Folder dir;
    const wxString path = PlateTemplateStore::PathIn(dir.wx());
    // Each case gives the countries in use and the flags expected for ITA, FRA, ITA, DEU in that
    // order. Since FRA and the second ITA start with use 1, the all-zero cases also prove that old
    // flags are cleared.
    struct Case {
        const char* what;
        std::vector<wxString> used;
        std::vector<int> uses;
    } cases[] = {
        {"letter case differs", {"ita", "Fra"}, {0, 0, 0, 0}},
        {"part of a code", {"IT", "ITAL", " ITA"}, {0, 0, 0, 0}},
        {"nothing in use", {}, {0, 0, 0, 0}},
        {"two countries", {"DEU", "FRA"}, {0, 1, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The same path is used for every case, so from the second one on this also replaces a
        // file the store wrote itself.
        ASSERT_TRUE(ThreeCountries().SaveTemplates(path, c.used));
        PlateTemplateStore back;
        back.LoadTemplates(path);
        EXPECT_EQ(c.uses, Uses(back));
    }
}

TEST(PlateTemplateStore, AnUmlautSurvivesThreeSaves)
{
    Folder dir;
    const wxString path = PlateTemplateStore::PathIn(dir.wx());
    const wxString oe = wxString::FromUTF8("\xC3\x96");   // "Ö"
    PlateTemplateStore s;
    s.templates = {Templ(1, "\xC3\x96STERREICH", 1)};
    s.templates[0].templ1 = "CC." + oe;
    // In memory a forbidden character is one byte, 0xD6 for "Ö", while the file holds its two
    // UTF-8 bytes C3 96. Loading and saving have to convert in opposite directions.
    s.templates[0].forbidden = {0xD6};
    s.templates[0].substitutions = {{0xD6, 'O'}};
    ASSERT_TRUE(s.SaveTemplates(path, {oe + "STERREICH"}));
    const std::string first = ReadBytes(dir.file("templates.xml"));
    EXPECT_NE(std::string::npos, first.find("<ISOCOUNTRY>\xC3\x96STERREICH<\\ISOCOUNTRY>"));
    EXPECT_NE(std::string::npos, first.find("<FORBCHAR1>\xC3\x96<\\FORBCHAR1>"));
    // Each round loads the last file and saves it again, and the bytes must not change. Were the
    // UTF-8 bytes taken for Latin-1 just once, C3 96 would be written as C3 83 C2 96 and grow with
    // every save. The first save came before the loop, hence "round + 2" in the message.
    for (int round = 0; round < 3; ++round) {
        PlateTemplateStore again;
        again.LoadTemplates(path);
        ASSERT_EQ(1u, again.templates.size());
        EXPECT_EQ(oe + "STERREICH", again.templates[0].isoCountry);
        EXPECT_EQ(std::vector<unsigned char>{0xD6}, again.templates[0].forbidden);
        ASSERT_TRUE(again.SaveTemplates(path, {oe + "STERREICH"}));
        EXPECT_EQ(first, ReadBytes(dir.file("templates.xml"))) << "save " << round + 2;
    }
}

TEST(PlateTemplateStore, MissingOrUnreadableFilesLeaveTheStoreAsItWas)
{
    Folder dir;
    // Opening a FIFO to read normally blocks until a writer comes, so a load that did this would
    // hang the test instead of failing it.
    ASSERT_EQ(0, mkfifo(dir.file("fifo.xml").c_str(), 0600));
    PlateTemplateStore s = ThreeCountries();
    // The last two paths are the folder itself and an empty text. The same store goes through all
    // four, so a change made by any of them would still show at the next.
    for (const std::string& path : {dir.file("none.xml"), dir.file("fifo.xml"), dir.path, std::string()}) {
        SCOPED_TRACE(path);
        s.LoadTemplates(wxString::FromUTF8(path));
        EXPECT_EQ(55, s.discardPerc);
        EXPECT_EQ(4u, s.templates.size());
    }
    // A file without any tag of the format reads as all settings 0 and no templates.
    WriteBytes(dir.file("codes.xml"), "!CCCC.NNNNNNN,ISO6346,1!\n");
    // This file can be read, so unlike those above it does replace the contents: 55 becomes 0 and
    // the four templates go.
    s.LoadTemplates(wxString::FromUTF8(dir.file("codes.xml")));
    EXPECT_EQ(0, s.useTempl);
    EXPECT_EQ(0, s.discardPerc);
    EXPECT_TRUE(s.templates.empty());
}

TEST(PlateTemplateStore, SavesThatWouldHarmAreRefused)
{
    Folder dir;
    const PlateTemplateStore s = ThreeCountries();
    // No project folder: no path, nothing written (not "/templates.xml").
    EXPECT_EQ(wxString(), PlateTemplateStore::PathIn(wxString()));
    // An empty path has to be refused by the save itself, as PathIn has no other way to report a
    // missing project folder.
    EXPECT_FALSE(s.SaveTemplates(PlateTemplateStore::PathIn(wxString()), {"ITA"}));

    // A container-code list kept under the template file's name stays as it is.
    const std::string codes = "!CCCC.NNNNNNN,ISO6346,1!\n!CCCCNNNNNNN,BIC,2!\n";
    // The name alone does not make a file replaceable; its content decides. This list has none of
    // the template tags, and it must survive byte for byte.
    WriteBytes(dir.file("templates.xml"), codes);
    EXPECT_FALSE(s.SaveTemplates(PlateTemplateStore::PathIn(dir.wx()), {"ITA"}));
    EXPECT_EQ(codes, ReadBytes(dir.file("templates.xml")));

    // Neither is a FIFO or a folder in its place, nor a file in a missing folder.
    ASSERT_EQ(0, mkfifo(dir.file("fifo.xml").c_str(), 0600));
    EXPECT_FALSE(s.SaveTemplates(wxString::FromUTF8(dir.file("fifo.xml")), {}));
    ASSERT_EQ(0, mkdir(dir.file("sub.xml").c_str(), 0755));
    EXPECT_FALSE(s.SaveTemplates(wxString::FromUTF8(dir.file("sub.xml")), {}));
    EXPECT_FALSE(s.SaveTemplates(wxString::FromUTF8(dir.file("gone/templates.xml")), {}));

    // A template file and an empty file are replaced.
    for (const std::string& before : {std::string(), std::string("<USETEMPL>0<\\USETEMPL>")}) {
        // An empty file has nothing to lose, and a single USETEMPL tag is enough to count as a
        // template file.
        WriteBytes(dir.file("t.xml"), before);
        EXPECT_TRUE(s.SaveTemplates(wxString::FromUTF8(dir.file("t.xml")), {}));
        // Position 0 means that the file begins with the header, so nothing of the old content is
        // left in front of it.
        EXPECT_EQ(0u, ReadBytes(dir.file("t.xml")).find("<DORVANE_TEMPLATES_FILE>\n"));
    }
}

TEST(PlateTemplateStore, AFailedWriteLeavesTheOldFile)
{
    Folder dir;
    const std::string path = dir.file("templates.xml");
    const std::string before = "<USETEMPL>1<\\USETEMPL>\n<NUMTEMPL>0<\\NUMTEMPL>\n";
    WriteBytes(path, before);
    // On POSIX, renaming another file over this one needs write permission on the folder, not on
    // the file. The mode alone would therefore not stop a replacement made that way.
    ASSERT_EQ(0, chmod(path.c_str(), 0444));   // a file made read-only is not replaced
    EXPECT_FALSE(ThreeCountries().SaveTemplates(wxString::FromUTF8(path), {"ITA"}));
    EXPECT_EQ(before, ReadBytes(path));
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
}

// The copies the build puts beside the program, which the project commands copy into
// every project.
TEST(ShippedTemplates, TheTemplateFileIsInTheWritersOwnFormWithItsCountriesInTheTable)
{
    const std::string folder = DORV_BIN_DIR;
    const std::string bytes = ReadBytes(folder + "/templates.xml");
    PlateTemplateStore s;
    s.LoadTemplates(wxString::FromUTF8(folder + "/templates.xml"));
    ASSERT_FALSE(s.templates.empty());
    // Formatting the loaded store must give back the same bytes, so the first save in a project
    // changes nothing but what the user changed.
    EXPECT_EQ(bytes, FormatPlateTemplateFile(s));
    EXPECT_EQ(1, s.useTempl);

    const std::vector<CountryCode> countries = ParseCountryCodes(ReadBytes(folder + "/countrycodes.txt"));
    int inUse = 0;
    for (const PlateTemplateRecord& t : s.templates) {
        SCOPED_TRACE(t.id);
        inUse += t.use != 0;
        EXPECT_TRUE(t.numRow == 1 || t.numRow == 2);
        // The second mask is filled exactly when the template has two rows; either one without the
        // other fails.
        EXPECT_EQ(t.numRow == 2, !t.templ2.empty());
        EXPECT_LT(t.ffMin, t.ffMax);
        const auto c = std::find_if(countries.begin(), countries.end(),
                                    [&](const CountryCode& k) { return k.alpha3 == t.isoCountry; });
        // Has to be an ASSERT, because the next line dereferences the iterator.
        ASSERT_NE(countries.end(), c) << t.isoCountry;
        // The template's idCountry is the numeric code of the same table row, so the two files
        // must be changed together.
        EXPECT_EQ(c->numeric, t.idCountry);
        // An empty second mask passes, as find_first_not_of finds nothing in it.
        for (const wxString& mask : {t.templ1, t.templ2})
            EXPECT_EQ(wxString::npos, mask.find_first_not_of("CN.")) << mask;
    }
    EXPECT_GT(inUse, 0);
}

TEST(ShippedTemplates, TheCountryTableHoldsEveryIsoCountryOnce)
{
    const std::string bytes = ReadBytes(DORV_BIN_DIR + "/countrycodes.txt");
    const std::vector<CountryCode> countries = ParseCountryCodes(bytes);
    EXPECT_EQ(249u, countries.size());   // ISO 3166-1 lists 249 countries and territories
    // With 249 rows this comes to 249 * 69 = 17181 bytes. A stray blank line, or LF without CR,
    // would break the sum.
    EXPECT_EQ(countries.size() * 69, bytes.size()) << "67 characters and CR LF a row, nothing else";
    std::set<wxString> a2, a3;
    std::set<int> numbers;
    for (const CountryCode& c : countries) {
        SCOPED_TRACE(c.name.utf8_string());
        EXPECT_FALSE(c.name.empty());
        EXPECT_EQ(wxString::npos, c.alpha2.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ"));
        EXPECT_EQ(wxString::npos, c.alpha3.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ"));
        EXPECT_TRUE(c.numeric > 0 && c.numeric < 1000);
        a2.insert(c.alpha2);
        a3.insert(c.alpha3);
        numbers.insert(c.numeric);
    }
    // A set drops duplicates, so equal sizes mean that no code of the three kinds occurs twice.
    EXPECT_EQ(countries.size(), a2.size());
    EXPECT_EQ(countries.size(), a3.size());
    EXPECT_EQ(countries.size(), numbers.size());
    // Gives an iterator into countries, or its end when the code is missing, so each use below is
    // preceded by an ASSERT.
    const auto find = [&](const char* code) {
        return std::find_if(countries.begin(), countries.end(), [&](const CountryCode& c) { return c.alpha3 == code; });
    };
    ASSERT_NE(countries.end(), find("ITA"));
    EXPECT_EQ("Italy", find("ITA")->name);
    EXPECT_EQ(380, find("ITA")->numeric);
    ASSERT_NE(countries.end(), find("ALA"));
    EXPECT_EQ(wxString::FromUTF8("\xC3\x85land Islands"), find("ALA")->name);   // Windows-1252 in the file
    EXPECT_EQ(248, find("ALA")->numeric);
    ASSERT_NE(countries.end(), find("AFG"));
    // The code is kept as an int, so ISO's "004" compares as 4.
    EXPECT_EQ(4, find("AFG")->numeric);
}

// The manager's lists: every country once, in the order of its first template; used ones
// from templates in use only, also once.
TEST(PlateTemplateCountries, EachCountryOnceInTheOrderOfItsFirstTemplate)
{
    std::vector<PlateTemplateRecord> templates;
    // ITA starts with an unused template and is used later, "ita" differs in case alone, and one
    // code is empty.
    for (auto [code, use] : std::vector<std::pair<const char*, int>>{
             {"ITA", 0}, {"FRA", 1}, {"ITA", 1}, {"DEU", 0}, {"FRA", 1}, {"ita", 1}, {"", 0}, {"ITA", 1}}) {
        PlateTemplateRecord t;
        t.isoCountry = code;
        t.use = use;
        templates.push_back(t);
    }
    const TemplateCountries lists = CountriesOf(templates);
    // The second FRA and the later ITA entries add nothing. "ita" counts as a country of its own,
    // and the empty code is listed like any other.
    EXPECT_EQ((std::vector<wxString>{"ITA", "FRA", "DEU", "ita", ""}), lists.available);
    // FRA now leads: the first ITA template is not in use, so ITA takes its place from the third
    // entry.
    EXPECT_EQ((std::vector<wxString>{"FRA", "ITA", "ita"}), lists.used);
    EXPECT_TRUE(CountriesOf({}).available.empty());
}

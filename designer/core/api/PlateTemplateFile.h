#pragma once
// The plate template file ("templates.xml" of a project): the one reader and the one writer
// of its tagged text, shared by the plate readers and the designer's templates manager.
// Despite its name the file is tagged text, not XML; it is read and written as UTF-8.
#include <cstddef>
#include <string>
#include <utility>
#include <vector>
#include <wx/string.h>
#include "DorvApi.h"

// One template as the file stores it.
struct PlateTemplateRecord {
    int id = 0;
    int numRow = 0;
    wxString templ1, templ2;   // masks: "C" letter, "N" digit, "." gap
    wxString isoCountry;
    int idCountry = 0;
    int ffMin = 0, ffMax = 0;
    int use = 0;
    // Windows-1252 characters; 0 stands for an empty value or a character without a byte.
    std::vector<unsigned char> forbidden;
    std::vector<std::pair<unsigned char, unsigned char>> substitutions;   // (ORIGCHAR, NEWCHAR)
};

// The whole file: the five settings and the templates in file order.
struct PlateTemplateFileData {
    int useTempl = 0;
    int discard = 0, discardPerc = 0;
    int forceSub = 0, forceSubPerc = 0;
    std::vector<PlateTemplateRecord> templates;
};

enum class PlateTemplateFileResult { Ok, Missing, Failed };

// Far above any site's template file.
constexpr size_t kPlateTemplateFileMaxBytes = 4u << 20;

// Reads the text: settings from the whole text, each template from its own block, each
// substitution pair from its SUBCHAR block. The counts (NUMTEMPL, NUMSUBS, NUMFORB) bound
// the block numbers read, and only blocks that are there give entries, so a count larger
// than the file's blocks adds nothing. Prints "Found %d templates" with NUMTEMPL;
// echoBlocks also prints every template block.
DORV_API PlateTemplateFileData ParsePlateTemplateText(const wxString& text, bool echoBlocks = false);

// The file's bytes as text: UTF-8, or Windows-1252 for a file an 8-bit writer left;
// the text ends at a first zero byte.
DORV_API wxString DecodePlateTemplateBytes(const std::string& bytes);

// Reads the file at path into out. Missing: no file there; Failed: unreadable, or anything
// but a regular file of at most kPlateTemplateFileMaxBytes (a FIFO is never waited on).
// out is changed only on Ok.
DORV_API PlateTemplateFileResult ReadPlateTemplateFile(const std::string& path, PlateTemplateFileData& out,
                                                       bool echoBlocks = false);

// True when the text holds an element of this format (its root block, a setting or the
// template count), so that a file kept under the same name in another format (a container
// code list) can be told apart.
DORV_API bool IsPlateTemplateText(const wxString& text);

// The file's bytes (UTF-8, no byte-order mark, "\n" line ends): the root block, the five
// settings, NUMTEMPL and one block per template, each template written with its own USE.
DORV_API std::string FormatPlateTemplateFile(const PlateTemplateFileData& data);

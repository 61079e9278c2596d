#pragma once
// Reads the first worksheet of an Excel 97-2003 workbook (.xls) through FreeXL.
#include <string>
#include <vector>

struct XlsCell {
    enum class Kind { Empty, Number, Text };
    Kind kind = Kind::Empty;
    double number = 0;
    std::string text;   // UTF-8; dates and times as FreeXL writes them
};

struct XlsSheet {
    unsigned rows = 0;
    unsigned columns = 0;
    std::vector<std::vector<XlsCell>> cells;   // rows x columns
};

// False (error says why) when the file cannot be opened or read as a workbook.
bool ReadFirstXlsSheet(const std::string& path, XlsSheet& sheet, std::string* error = nullptr);

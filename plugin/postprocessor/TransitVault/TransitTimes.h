#pragma once
// The time texts of the transit server: what clients send, what the files and the wire
// carry, and what the database returns. No locale is involved.
#include <string>
#include <wx/datetime.h>

// "05-03-2026 08:07:06.045"; empty for an invalid time.
std::string FormatMillisTime(const wxDateTime& t);
// "05-03-2026 08:07:06".
std::string FormatDayTime(const wxDateTime& t);
// "050320260807060045": day, month, year, hour, minute, second, four-digit millisecond.
std::string FormatSnapTime(const wxDateTime& t);
// "05_03_2026"; "00_00_0000" for an invalid time.
std::string FormatFileDate(const wxDateTime& t);
// The plain transit file's name: "transit_05032026080706.hex".
std::string PlainTransitFileName(const wxDateTime& t);

// "%d-%m-%Y %H:%M:%S" as a client writes it, the whole text; false when it does not match.
bool ParseDayTime(const std::string& text, wxDateTime& t);
// A database time "2026-03-05 08:07:06[.fraction]"; the fraction is a fraction of a
// second (".04" is 40 ms). False, and t invalid, when it does not match.
bool ParseDatabaseTime(const std::string& text, wxDateTime& t);

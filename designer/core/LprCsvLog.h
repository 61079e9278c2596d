#pragma once
// The lane's CSV log: "LPR_Logs/<lane>_dd_mm_yyyy.csv" below the start-up folder, one line per
// kept read, the header only when the file is created.
#include <string>
#include <wx/datetime.h>
#include <wx/string.h>
#include "DorvApi.h"

extern DORV_API const char* const kLprLogHeader;

// "<lane>_dd_mm_yyyy.csv" for the local date of when.
DORV_API wxString LprLogFileName(const wxString& laneName, const wxDateTime& when);

// One read line (without its line feed): time, plate, character height and eight elements of
// the read's info text, each missing element given its default.
DORV_API wxString FormatLprLogLine(const wxDateTime& when, const wxString& plate, int charHeight,
                          const wxString& info);

// Appends one line to the lane's file of the day of when; creates the folder and the file
// (with its header) as needed. Failures lose the line silently. Always 0.
DORV_API int WriteLPRLog(const std::string& startFolder, const wxString& laneName, const wxString& plate,
                int charHeight, const wxString& info, const wxDateTime& when);

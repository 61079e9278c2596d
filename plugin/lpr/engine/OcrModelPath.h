#pragma once
// Where a reader plug-in finds the character model "ocr.dat": the project folder (that of
// the template file the host passes), then the program folder (the plug-in lies in
// <program>/plugin/lpr/). Empty when neither holds it.
#include <wx/string.h>

wxString FindOcrModel(const wxString& templatesFile);

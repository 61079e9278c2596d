#pragma once
// The PASSWORD values of a plug-in settings text (the answer of the generic dialog): plain
// in memory and in what a plug-in is given, protected with the machine's SecretBox in the
// record files. Only the VALUE of a PARAMETER block whose TYPE is a PASSWORD is touched;
// every other byte of the text stays as it is. No value is ever logged.
#include <string>
#include <wx/string.h>
#include "DorvApi.h"

class SecretBox;

// The text as it is stored (stored may be settings itself): every non-empty PASSWORD value
// protected. False (stored cleared) when a value cannot be protected here, e.g. when no
// machine key can be made.
DORV_API bool ProtectSettingsPasswords(const wxString& settings, const SecretBox& box, wxString& stored);

struct OpenedSettings {
    wxString text;      // the settings with every PASSWORD value plain
    int plain = 0;      // values that were stored in the clear (an older file)
    int failed = 0;     // protected values this machine cannot open: left empty
};
DORV_API OpenedSettings OpenSettingsPasswords(const wxString& stored, const SecretBox& box);

// A stored text whose clear PASSWORD values are protected and whose protected ones are kept
// as they stand, even those this machine cannot open. False when a value cannot be protected.
DORV_API bool ProtectClearSettingsPasswords(const wxString& stored, const SecretBox& box, wxString& out);

// A record file's bytes with the PASSWORD values of its settings opened, for a peer that
// must receive them as they were typed (the runtime's project package). fileName picks the
// layout ("cameras.dat", "boards.dat", ...); other files, damaged ones and files without a
// protected value come back unchanged. A value this machine cannot open goes out empty.
DORV_API std::string OpenRecordFilePasswords(const std::string& fileName, const std::string& bytes,
                                             const SecretBox& box);

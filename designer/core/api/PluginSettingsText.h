#pragma once
// The two tagged texts with which a plug-in without a dialog of its own is configured: the
// settings description it returns from GetSettings (a title and its parameters) and the
// answer the generic dialog writes back, plus the reset command. One parser, one writer and
// one VALUE reader, shared by the host and every plug-in.
#include <vector>
#include <wx/arrstr.h>
#include <wx/string.h>
#include "DorvApi.h"

// The kinds a parameter can have; the numbers are the stored ones (2 is no kind).
enum class ParameterKind {
    STRING = 0,
    INT = 1,
    FILE = 3,
    CHOICE = 4,
    PIN = 5,
    FOLDER = 6,
    PIN_OUT = 7,
    PIN_INP = 8,
    HEADER = 9,
    PASSWORD = 10
};

// One parameter of a description.
struct Parametro {
    ParameterKind kind = ParameterKind::STRING;
    wxString name;              // row label and the key the row is found by
    wxArrayString choices;      // the SEL items (CHOICE only)
    wxString defaultText;       // DEFAULT as written (empty for INT)
    int defaultInt = 0;         // DEFAULT read as a decimal integer (INT only)
};
typedef std::vector<Parametro> ArrayParametro;

struct PluginSettingsDescription {
    wxString title;             // "Impostazioni scheda" unless the text has a TITLE
    ArrayParametro params;
};

// The reset command a pane sends before it asks a new item's plug-in for its defaults.
DORV_API extern const char* const kSettingsResetCommand;     // "<RESET><\RESET>"
DORV_API extern const char* const kDefaultSettingsTitle;     // "Impostazioni scheda"
// The only wildcard a FILE row offers.
DORV_API extern const char* const kSettingsFileWildcard;
DORV_API bool IsSettingsResetCommand(const wxString& text);

// The kind named by a TYPE text: the first of INT, STRING, CHOICE, PIN_OUT, PIN_INP, PIN,
// FILE, FOLDER, HEADER, PASSWORD it contains (case-sensitive). False when it names none.
DORV_API bool ParameterKindOfType(const wxString& type, ParameterKind& kind);
// The TYPE an answer carries for a kind; empty for HEADER, which carries no value.
DORV_API wxString AnswerTypeName(ParameterKind kind);
DORV_API bool IsPinKind(ParameterKind kind);

// SEL split at every ";": each piece before a ";" is an item (an empty one too); the piece
// after the last ";" only when it is not empty.
DORV_API wxArrayString SplitChoiceItems(const wxString& sel);

// Reads every PARAMETER block wherever it stands. A TYPE naming no kind gives a STRING
// parameter, so that the answer still carries one VALUE for it.
DORV_API PluginSettingsDescription ParseSettingsDescription(const wxString& description);

// A pin parameter's DEFAULT "board;pin": the board name before the first ";" (false when
// there is none) and the pin id after it read as a decimal integer.
DORV_API bool PinDefaultBoard(const wxString& defaultText, wxString& board);
DORV_API int PinDefaultId(const wxString& defaultText);

// The VALUE of a CHOICE: the item at index, or "Error" when index is not one of them.
DORV_API wxString ChoiceAnswerValue(const wxArrayString& choices, int index);
// The VALUE of a pin parameter: "%s;%d".
DORV_API wxString PinAnswerValue(const wxString& boardText, int pinId);

// The answer: RETURN with one PARAMETER block per parameter (values[i] for params[i];
// HEADERs carry NAME only), every element on its own line. Nothing is escaped.
DORV_API wxString WriteSettingsAnswer(const ArrayParametro& params, const std::vector<wxString>& values);

// A value or name holding "<\" would end its element early and shift every later VALUE.
DORV_API bool BreaksSettingsText(const wxString& text);

// Reads an answer's VALUE elements in order: each Next takes the text between the first
// "<VALUE>" and the first "<\VALUE>" of what is left and cuts behind that closing tag.
// Nothing else of the text (NAME, TYPE, HEADER blocks, an INTNAME suffix) is looked at.
class DORV_API SettingsValueReader {
public:
    explicit SettingsValueReader(const wxString& answer) : rest_(answer) {}
    // False once no further VALUE can be read; the caller leaves that setting unchanged.
    bool Next(wxString& value);

private:
    wxString rest_;
    bool done_ = false;
};

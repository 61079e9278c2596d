#include "PluginSettingsText.h"

#include "TaggedText.h"

const char* const kSettingsResetCommand = "<RESET><\\RESET>";
const char* const kDefaultSettingsTitle = "Impostazioni scheda";
const char* const kSettingsFileWildcard = "AVI files (*.avi)|*.avi| MPG files (*.mpg)|*.mpg";

bool IsSettingsResetCommand(const wxString& text) { return text.Contains(kSettingsResetCommand); }

bool ParameterKindOfType(const wxString& type, ParameterKind& kind)
{
    // Tested in this order: "INTEGER" is an integer, PIN_OUT and PIN_INP before PIN, and a
    // TYPE holding both STRING and PASSWORD is plain text.
    static const struct {
        const char* name;
        ParameterKind kind;
    } order[] = {
        {"INT", ParameterKind::INT},         {"STRING", ParameterKind::STRING},
        {"CHOICE", ParameterKind::CHOICE},   {"PIN_OUT", ParameterKind::PIN_OUT},
        {"PIN_INP", ParameterKind::PIN_INP}, {"PIN", ParameterKind::PIN},
        {"FILE", ParameterKind::FILE},       {"FOLDER", ParameterKind::FOLDER},
        {"HEADER", ParameterKind::HEADER},   {"PASSWORD", ParameterKind::PASSWORD},
    };
    for (const auto& o : order)
        if (type.Contains(o.name)) {
            kind = o.kind;
            return true;
        }
    return false;
}

wxString AnswerTypeName(ParameterKind kind)
{
    switch (kind) {
    case ParameterKind::STRING: return "STRING";
    case ParameterKind::INT: return "INT";
    case ParameterKind::FILE: return "FILE";
    case ParameterKind::CHOICE: return "CHOICE";
    case ParameterKind::PIN:
    case ParameterKind::PIN_OUT:
    case ParameterKind::PIN_INP: return "PIN";
    case ParameterKind::FOLDER: return "FOLDER";
    case ParameterKind::PASSWORD: return "PASSWORD";
    case ParameterKind::HEADER: break;
    }
    return wxString();
}

bool IsPinKind(ParameterKind kind)
{
    return kind == ParameterKind::PIN || kind == ParameterKind::PIN_OUT || kind == ParameterKind::PIN_INP;
}

wxArrayString SplitChoiceItems(const wxString& sel)
{
    wxArrayString items;
    size_t from = 0;
    for (;;) {
        const size_t semi = sel.find(';', from);
        if (semi == wxString::npos) break;
        items.Add(sel.substr(from, semi - from));
        from = semi + 1;
    }
    if (from < sel.length()) items.Add(sel.substr(from));
    return items;
}

PluginSettingsDescription ParseSettingsDescription(const wxString& description)
{
    PluginSettingsDescription out;
    const wxString title = GetTagValue(description, "TITLE");
    out.title = HasTagElement(description, "TITLE") ? title : wxString(kDefaultSettingsTitle);

    static const wxString open = "<PARAMETER>";
    static const wxString close = "<\\PARAMETER>";
    wxString rest = description;
    for (;;) {
        const size_t p = rest.find(open);
        const size_t q = rest.find(close);
        // A closing tag standing before its block ends the reading: no plug-in writes one.
        if (p == wxString::npos || q == wxString::npos || q < p + open.length()) break;
        const wxString block = rest.substr(p + open.length(), q - p - open.length());
        rest = rest.substr(q + close.length());

        Parametro param;
        param.name = GetTagValue(block, "NAME");
        if (!ParameterKindOfType(GetTagValue(block, "TYPE"), param.kind)) param.kind = ParameterKind::STRING;
        if (param.kind == ParameterKind::CHOICE) param.choices = SplitChoiceItems(GetTagValue(block, "SEL"));
        const wxString def = GetTagValue(block, "DEFAULT");
        if (param.kind == ParameterKind::INT)
            param.defaultInt = ParseLeadingInt(def);
        else
            param.defaultText = def;
        out.params.push_back(param);
    }
    return out;
}

bool PinDefaultBoard(const wxString& defaultText, wxString& board)
{
    const size_t semi = defaultText.find(';');
    if (semi == wxString::npos) return false;
    board = defaultText.substr(0, semi);
    return true;
}

int PinDefaultId(const wxString& defaultText)
{
    const size_t semi = defaultText.find(';');
    return semi == wxString::npos ? 0 : ParseLeadingInt(defaultText.substr(semi + 1));
}

wxString ChoiceAnswerValue(const wxArrayString& choices, int index)
{
    if (index < 0 || static_cast<size_t>(index) >= choices.GetCount()) return "Error";
    return choices[index];
}

wxString PinAnswerValue(const wxString& boardText, int pinId) { return wxString::Format("%s;%d", boardText, pinId); }

wxString WriteSettingsAnswer(const ArrayParametro& params, const std::vector<wxString>& values)
{
    wxString text;
    OpenTag(text, "RETURN");
    for (size_t i = 0; i < params.size(); ++i) {
        const Parametro& p = params[i];
        OpenTag(text, "PARAMETER");
        AddTag(text, "NAME", p.name);
        if (p.kind != ParameterKind::HEADER) {
            AddTag(text, "TYPE", AnswerTypeName(p.kind));
            AddTag(text, "VALUE", i < values.size() ? values[i] : wxString());
        }
        CloseTag(text, "PARAMETER");
    }
    CloseTag(text, "RETURN");
    return text;
}

bool BreaksSettingsText(const wxString& text) { return text.Contains("<\\"); }

bool SettingsValueReader::Next(wxString& value)
{
    static const wxString open = "<VALUE>";
    static const wxString close = "<\\VALUE>";
    if (done_) return false;
    const size_t p = rest_.find(open);
    const size_t q = rest_.find(close);
    if (p == wxString::npos || q == wxString::npos || q < p + open.length()) {
        done_ = true;
        return false;
    }
    value = rest_.substr(p + open.length(), q - p - open.length());
    rest_ = rest_.substr(q + close.length());
    return true;
}

/*
 * Turns project settings into tagged text and back, keeping the database password protected on
 * disk. SaveProjectFile protects the password and hands it to FormatProjectFile; LoadProjectFile
 * checks size and encoding, then ApplyProjectFileText lays the tags over the fields the caller
 * passed in. ProjectFileForRuntime works on the raw bytes instead and swaps only the password.
 */
#include "ProjectFile.h"

#include "FileStore.h"
#include "TaggedText.h"
#include "Utf8Text.h"
#include "platform/SecretBox.h"

namespace {
// A project file is a few hundred bytes; anything far larger is not one.
constexpr size_t kMaxProjectFileBytes = 1u << 20;
constexpr const char* kPasswordTag = "PLACEDBPASSWORD";

// Strict UTF-8: false for any byte sequence that is not (wx decodes those to nothing).
bool DecodeUtf8(const std::string& bytes, wxString& text)
{
    text = wxString::FromUTF8(bytes.data(), bytes.size());
    // Empty input also gives empty text, so it has to be told apart from a failed decode.
    return bytes.empty() || !text.empty();
}

// A missing tag leaves the field alone, while one that is present but empty clears it.
void TakeText(const wxString& text, const char* tag, wxString& field)
{
    if (HasTagElement(text, tag)) field = GetTagValue(text, tag);
}

int NumberOr(const wxString& text, const char* tag, int missing)
{
    return HasTagElement(text, tag) ? GetTagInt(text, tag) : missing;
}
}

// The password is a separate argument, so the plain one in f.site is not written from here.
// VERSION, PRJNAME and PRJDIR are not read back by ApplyProjectFileText.
wxString FormatProjectFile(const ProjectFileFields& f, const wxString& passwordValue)
{
    wxString text;
    OpenTag(text, "PROJECT");
    AddTag(text, "VERSION", "1");
    AddTag(text, "PRJNAME", f.projectName);
    AddTag(text, "PRJDIR", f.projectFolder);
    AddIntTag(text, "PLACEID", f.site.placeId);
    AddTag(text, "PLACENAME", f.site.placeName);
    AddTag(text, "PLACEDBIP", f.site.dbServer);
    AddTag(text, "PLACEDBNAME", f.site.dbName);
    AddTag(text, "PLACEDBUSERNAME", f.site.dbUser);
    AddTag(text, kPasswordTag, passwordValue);
    AddIntTag(text, "USELOCALDB", f.useLocalDb);
    AddIntTag(text, "SYNCROTIME", f.syncPeriod);
    AddIntTag(text, "DBSTORAGE", f.storageDays);
    AddTag(text, "WHITELIST", f.whitelist ? "Yes" : "No");
    CloseTag(text, "PROJECT");
    return text;
}

ProjectFileRead ApplyProjectFileText(const wxString& text, const SecretBox& box, ProjectFileFields& f)
{
    ProjectFileRead result = ProjectFileRead::Ok;
    TakeText(text, "PLACENAME", f.site.placeName);
    if (HasTagElement(text, "PLACEID")) f.site.placeId = GetTagInt(text, "PLACEID");
    TakeText(text, "PLACEDBIP", f.site.dbServer);
    TakeText(text, "PLACEDBNAME", f.site.dbName);
    TakeText(text, "PLACEDBUSERNAME", f.site.dbUser);
    if (HasTagElement(text, kPasswordTag)) {
        const std::string stored = ToUtf8(GetTagValue(text, kPasswordTag));
        std::string plain;
        // Either branch clears one of the two password fields, and SaveProjectFile relies on that
        // to choose between the kept text and a newly protected one.
        if (box.Open(stored, plain) == SecretBox::Opened::Failed) {
            f.site.dbPassword.clear();
            f.keptPassword = wxString::FromUTF8(stored);
            result = ProjectFileRead::PasswordNotOpened;
        } else {
            f.site.dbPassword = wxString::FromUTF8(plain);
            f.keptPassword.clear();
        }
    }
    // The local store always runs with a project; the file's value is not consulted.
    f.useLocalDb = 1;
    // Unlike the text fields, a missing number does not keep the value in use: with syncPeriod at
    // 30 and no SYNCROTIME tag, the result is 5.
    f.syncPeriod = NumberOr(text, "SYNCROTIME", 5);
    f.storageDays = NumberOr(text, "DBSTORAGE", 5);
    f.whitelist = GetTagValue(text, "WHITELIST") == "Yes";
    return result;
}

// On Unreadable f is untouched, since the tags are applied only after reading and decoding.
ProjectFileRead LoadProjectFile(const std::string& path, const SecretBox& box, ProjectFileFields& f)
{
    std::string bytes;
    wxString text;
    if (ReadWholeFile(path, bytes, kMaxProjectFileBytes) != FileReadResult::Ok || !DecodeUtf8(bytes, text))
        return ProjectFileRead::Unreadable;
    return ApplyProjectFileText(text, box, f);
}

bool SaveProjectFile(const std::string& path, const SecretBox& box, const ProjectFileFields& f)
{
    std::string stored;
    if (f.site.dbPassword.empty() && !f.keptPassword.empty())
        stored = ToUtf8(f.keptPassword);
    else if (!box.Protect(ToUtf8(f.site.dbPassword), stored))
        return false;   // never written in the clear
    return WriteFileAtomically(path, ToUtf8(FormatProjectFile(f, wxString::FromUTF8(stored))), 0600);
}

std::string ProjectFileForRuntime(const std::string& path, const SecretBox& box)
{
    std::string bytes;
    if (ReadWholeFile(path, bytes, kMaxProjectFileBytes) != FileReadResult::Ok) return std::string();
    const std::string open = std::string("<") + kPasswordTag + ">";
    const std::string close = std::string("<\\") + kPasswordTag + ">";
    const size_t p = bytes.find(open), q = bytes.find(close);
    if (p == std::string::npos || q == std::string::npos || q < p + open.size()) return bytes;
    // With the opening tag at 100, its 17 characters put start at 117; a closing tag at 137 leaves
    // 20 bytes to open. A password that does not open becomes an empty element.
    const size_t start = p + open.size();
    std::string plain;
    if (box.Open(bytes.substr(start, q - start), plain) == SecretBox::Opened::Failed) plain.clear();
    return bytes.substr(0, start) + plain + bytes.substr(q);
}

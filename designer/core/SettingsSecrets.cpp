/*
 * Protects and opens the password values inside settings texts, and opens them in whole record
 * files. MapPasswordValues does the walking for all three text functions: it finds each password
 * block, passes the value to a callback and copies the surrounding text unchanged. The callbacks
 * decide what happens to a value, using the SecretBox given by the caller. OpenRecordFilePasswords
 * adds the record codec around this: decode, open each item's settings, encode again if something
 * changed.
 */
#include "SettingsSecrets.h"

#include <functional>
#include "PluginSettingsText.h"
#include "RecordCodec.h"
#include "TaggedText.h"
#include "Utf8Text.h"
#include "platform/SecretBox.h"

namespace {

// Closing tags carry a backslash, not a slash; the doubled one is only the C++ escape.
const wxString kBlockOpen = "<PARAMETER>";
const wxString kBlockClose = "<\\PARAMETER>";
const wxString kValueOpen = "<VALUE>";
const wxString kValueClose = "<\\VALUE>";

bool IsPasswordBlock(const wxString& block)
{
    ParameterKind kind;
    // The order matters: kind has no initial value and is looked at only after the type was
    // recognised.
    return ParameterKindOfType(GetTagValue(block, "TYPE"), kind) && kind == ParameterKind::PASSWORD;
}

// Rebuilds text with the VALUE of each PASSWORD block replaced by what change gives; false
// as soon as change fails. Blocks are found as the settings parser finds them.
bool MapPasswordValues(const wxString& text, const std::function<bool(const wxString&, wxString&)>& change,
                       wxString& result)
{
    wxString out;   // result may be text itself
    size_t from = 0;
    for (;;) {
        const size_t p = text.find(kBlockOpen, from);
        const size_t q = text.find(kBlockClose, from);
        // Both searches start at the same place, so a closing tag that comes before the next
        // opening one ends the walk, and the rest is copied as it stands.
        if (p == wxString::npos || q == wxString::npos || q < p + kBlockOpen.length()) break;
        const size_t inner = p + kBlockOpen.length();
        const wxString block = text.substr(inner, q - inner);
        const size_t vp = block.find(kValueOpen);
        const size_t vq = block.find(kValueClose);
        if (IsPasswordBlock(block) && vp != wxString::npos && vq != wxString::npos &&
            vq >= vp + kValueOpen.length()) {
            // vp and vq count from the start of block; adding inner turns them into positions in
            // text.
            const size_t start = inner + vp + kValueOpen.length();
            const size_t end = inner + vq;
            wxString value;
            if (!change(text.substr(start, end - start), value)) return false;
            out += text.substr(from, start - from);
            out += value;
            out += text.substr(end, q + kBlockClose.length() - end);
        } else {
            out += text.substr(from, q + kBlockClose.length() - from);
        }
        from = q + kBlockClose.length();
    }
    out += text.substr(from);
    // Assigned only at the end, so a failed change leaves result as it was.
    result = out;
    return true;
}

bool Seal(const SecretBox& box, const wxString& plain, wxString& stored)
{
    std::string sealed;
    if (!box.Protect(ToUtf8(plain), sealed)) return false;
    stored = wxString::FromUTF8(sealed.data(), sealed.size());
    return true;
}

}  // namespace

bool ProtectSettingsPasswords(const wxString& settings, const SecretBox& box, wxString& stored)
{
    const bool ok = MapPasswordValues(settings, [&](const wxString& v, wxString& s) { return Seal(box, v, s); }, stored);
    // When stored is the settings text itself, it would still hold the plain passwords after a
    // failure.
    if (!ok) stored.clear();
    return ok;
}

OpenedSettings OpenSettingsPasswords(const wxString& stored, const SecretBox& box)
{
    OpenedSettings r;
    // The result can be ignored because this callback always returns true; values that fail are
    // counted instead.
    MapPasswordValues(
        stored,
        [&](const wxString& v, wxString& plain) {
            std::string opened;
            switch (box.Open(ToUtf8(v), opened)) {
            case SecretBox::Opened::Plain:
                plain = v;
                // Empty values are not counted, since there is nothing in them to protect.
                if (!v.empty()) ++r.plain;
                break;
            case SecretBox::Opened::Decrypted: plain = wxString::FromUTF8(opened.data(), opened.size()); break;
            case SecretBox::Opened::Failed:
                plain.clear();
                ++r.failed;
                break;
            }
            return true;
        },
        r.text);
    return r;
}

bool ProtectClearSettingsPasswords(const wxString& stored, const SecretBox& box, wxString& out)
{
    const bool ok = MapPasswordValues(
        stored,
        [&](const wxString& v, wxString& s) {
            // Sealing a protected value again would wrap it twice, and one that cannot be opened
            // here would be lost if replaced.
            if (SecretBox::IsProtected(ToUtf8(v))) {
                s = v;
                return true;
            }
            return Seal(box, v, s);
        },
        out);
    if (!ok) out.clear();
    return ok;
}

namespace {
template <class R>
std::string OpenedFile(const std::string& bytes, const SecretBox& box,
                       bool (*decode)(const std::string&, std::vector<StoredRecord<R>>&, bool*),
                       std::string (*encode)(const std::vector<StoredRecord<R>>&, wxString*))
{
    std::vector<StoredRecord<R>> records;
    // A version that is not read decodes to no records, so nothing changes and the bytes also come
    // back as they were.
    if (!decode(bytes, records, nullptr)) return bytes;
    bool changed = false;
    for (auto& item : records) {
        OpenedSettings opened = OpenSettingsPasswords(item.record.settings, box);
        changed = changed || opened.text != item.record.settings;
        item.record.settings = opened.text;
    }
    // Encoding writes the newest file version, so an untouched file returns its original bytes
    // instead.
    return changed ? encode(records, nullptr) : bytes;
}
}  // namespace

std::string OpenRecordFilePasswords(const std::string& fileName, const std::string& bytes, const SecretBox& box)
{
    if (fileName == "cameras.dat") return OpenedFile<Camera>(bytes, box, DecodeCameras, EncodeCameras);
    if (fileName == "boards.dat") return OpenedFile<Board>(bytes, box, DecodeBoards, EncodeBoards);
    if (fileName == "triggers.dat") return OpenedFile<Trigger>(bytes, box, DecodeTriggers, EncodeTriggers);
    if (fileName == "integrators.dat") return OpenedFile<Integrator>(bytes, box, DecodeIntegrators, EncodeIntegrators);
    if (fileName == "processors.dat") return OpenedFile<PostProcessor>(bytes, box, DecodeProcessors, EncodeProcessors);
    return bytes;
}

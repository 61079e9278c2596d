#include "Utf8Text.h"

#include <wx/strconv.h>

std::string ToUtf8(const wxString& text)
{
    if (text.empty()) return std::string();
    // A converter of our own: its state, if any, is never shared with another thread.
    const wxMBConvUTF8 conv;
    // With an explicit length, embedded NULs are kept and a failure leaves length 0.
    size_t length = 0;
    const wxCharBuffer out = conv.cWC2MB(text.wc_str(), text.length(), &length);
    if (!out.data()) return std::string();
    return std::string(out.data(), length);
}

/*
 * Builds the transit file as three kinds of text that the caller joins: one header, a block for
 * each transit, one footer. The header opens RELEAVED_TRANSIT and only the footer closes it, so
 * the order matters. The transit count is written before any block, so it must match the blocks
 * that follow. A transit's image lists have to be filled before its block is built.
 */
#include "TransitFile.h"

#include <cstdio>

#include "TaggedText.h"
#include "TransitTimes.h"

namespace {
// wxString::FromUTF8 gives an empty string when the bytes are not valid UTF-8.
wxString W(const std::string& utf8) { return wxString::FromUTF8(utf8.data(), utf8.size()); }

std::string U(const wxString& text)
{
    const wxScopedCharBuffer b = text.utf8_str();
    return std::string(b.data(), b.length());
}

// nameFormat must take exactly one unsigned value. Numbers start at 1 and are padded to three
// digits, so the first OCR image is OCRIMG001 and the thousandth OCRIMG1000.
void ImageBlock(wxString& out, const char* nameFormat, size_t number, const TransitImage& image)
{
    char name[32];
    std::snprintf(name, sizeof name, nameFormat, static_cast<unsigned>(number));
    OpenTag(out, name);
    AddIntTag(out, "SCENEIMG", image.sceneFlag);
    AddTag(out, "PATH", W(image.path));
    AddTag(out, "IMGTIME", W(FormatMillisTime(image.imageTime)));
    AddTag(out, "OCRTIME", W(FormatMillisTime(image.ocrTime)));
    AddTag(out, "IMGPLATE", W(image.plate));
    AddIntTag(out, "POSIMG", image.position);
    AddIntTag(out, "DTIMERED", image.redDelta);
    AddIntTag(out, "DTIMEYEL", image.yellowDelta);
    AddIntTag(out, "IDSITE", image.siteId);
    CloseTag(out, name);
}
}

std::string TransitFile::Header(int numTransits, const wxDateTime& from, const wxDateTime& to,
                                const wxDateTime& queryTime)
{
    wxString out;
    OpenTag(out, "RELEAVED_TRANSIT");
    AddIntTag(out, "NUMTR", numTransits);
    AddTag(out, "FROM", W(FormatDayTime(from)));
    AddTag(out, "TO", W(FormatDayTime(to)));
    AddTag(out, "QUERYTIME", W(FormatDayTime(queryTime)));
    return U(out);
}

// Both image sections are written even when a list is empty, with a count of 0. An invalid time
// becomes an empty value here, whereas the header would show zeros.
std::string TransitFile::TransitBlock(const TransitRecord& t)
{
    wxString out;
    OpenTag(out, "TRANSIT");
    AddTag(out, "PLATE", W(t.plate));
    AddTag(out, "TOWN", W(t.town));
    AddTag(out, "ADDRESS", W(t.address));
    AddIntTag(out, "IDSITE", t.placeId);
    AddTag(out, "LANE", W(t.lane));
    AddTag(out, "TRTIME", W(FormatMillisTime(t.transitTime)));
    AddTag(out, "REDTIME", W(FormatMillisTime(t.redTime)));
    AddTag(out, "YELLOWTIME", W(FormatMillisTime(t.yellowTime)));
    AddTag(out, "TRIMAGE", W(t.imageFile));
    OpenTag(out, "IMGOCR");
    AddIntTag(out, "NUMIMGOCR", static_cast<int>(t.ocrImages.size()));
    for (size_t i = 0; i < t.ocrImages.size(); ++i) ImageBlock(out, "OCRIMG%03u", i + 1, t.ocrImages[i]);
    CloseTag(out, "IMGOCR");
    OpenTag(out, "IMGSCENE");
    AddIntTag(out, "NUMIMGSCENE", static_cast<int>(t.sceneImages.size()));
    for (size_t i = 0; i < t.sceneImages.size(); ++i) ImageBlock(out, "SCENEIMG%03u", i + 1, t.sceneImages[i]);
    CloseTag(out, "IMGSCENE");
    CloseTag(out, "TRANSIT");
    return U(out);
}

std::string TransitFile::Footer()
{
    wxString out;
    CloseTag(out, "RELEAVED_TRANSIT");
    return U(out);
}

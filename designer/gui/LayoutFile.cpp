/*
 * Converts a window rectangle and its pane text to and from a small binary record, and repairs
 * rectangles that would be unusable. Loading only decodes: the minimums, the clamp to the display
 * and the test for panes are separate steps for the caller. Decoding treats the bytes as possibly
 * cut short or damaged.
 */
#include "LayoutFile.h"

#include "FileStore.h"
#include "platform/Cp1252.h"

namespace {
const size_t kHeaderBytes = 20;
// A perspective of ten panes is a few kilobytes; anything far beyond is not ours.
const size_t kMaxFileBytes = 1u << 20;

void PutInt(std::string& out, std::int32_t v)
{
    // Shifting the unsigned form gives the two's complement bytes in the same order on any
    // machine: -2 is written FE FF FF FF.
    const auto u = static_cast<std::uint32_t>(v);
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((u >> (8 * i)) & 0xff));
}

std::int32_t GetInt(const std::string& in, size_t at)
{
    std::uint32_t u = 0;
    // The unsigned char step stops a byte of 0x80 or more from being sign-extended over the higher
    // bytes. The caller must ensure that four bytes exist from at.
    for (int i = 0; i < 4; ++i) u |= static_cast<std::uint32_t>(static_cast<unsigned char>(in[at + i])) << (8 * i);
    return static_cast<std::int32_t>(u);
}

std::string PathIn(const wxString& folder) { return std::string(folder.utf8_str()) + "/layout.ini"; }
}

std::string EncodeLayout(const WindowLayout& layout)
{
    const std::string text = WideToCp1252(layout.perspective.ToStdWstring());
    std::string out;
    PutInt(out, layout.x);
    PutInt(out, layout.y);
    PutInt(out, layout.width);
    PutInt(out, layout.height);
    // The count is taken after conversion, so it is bytes of Windows-1252 and not wxString
    // characters.
    PutInt(out, static_cast<std::int32_t>(text.size()));
    return out + text;
}

bool DecodeLayout(const std::string& bytes, WindowLayout& layout)
{
    if (bytes.size() < kHeaderBytes) return false;
    const std::int32_t n = GetInt(bytes, 16);
    // The size test above keeps the subtraction from wrapping, and a negative n is refused before
    // its cast would make it huge. A 30-byte file has room for n up to 10; spare bytes are
    // ignored.
    if (n < 0 || static_cast<size_t>(n) > bytes.size() - kHeaderBytes) return false;
    layout.x = GetInt(bytes, 0);
    layout.y = GetInt(bytes, 4);
    layout.width = GetInt(bytes, 8);
    layout.height = GetInt(bytes, 12);
    layout.perspective = wxString(Cp1252ToWide(bytes.substr(kHeaderBytes, static_cast<size_t>(n))));
    return true;
}

void ApplyLayoutMinimums(WindowLayout& layout)
{
    if (layout.width < 100) {
        layout.width = 400;
        layout.x = 0;
    }
    if (layout.height < 100) {
        layout.height = 300;
        layout.y = 0;
    }
}

void ClampLayoutToArea(WindowLayout& layout, int areaX, int areaY, int areaWidth, int areaHeight)
{
    if (areaWidth <= 0 || areaHeight <= 0) return;
    // The size is cut first, so that moving back from the far edge cannot pass the near one. With
    // an area of 0 to 1920, position 1800 and size 400 become 1520 and 400.
    const auto clamp = [](std::int32_t& pos, std::int32_t& size, int from, int extent) {
        if (size > extent) size = extent;
        // 64-bit sums: a stored position near the int32 limits does not wrap.
        if (static_cast<long long>(pos) + size > static_cast<long long>(from) + extent) pos = from + extent - size;
        if (pos < from) pos = from;
    };
    clamp(layout.x, layout.width, areaX, areaWidth);
    clamp(layout.y, layout.height, areaY, areaHeight);
}

bool PerspectiveNamesPanes(const wxString& perspective)
{
    return perspective.StartsWith("layout2|") && perspective.find("name=") != wxString::npos;
}

bool LoadLayoutFile(const wxString& folder, WindowLayout& layout)
{
    std::string bytes;
    if (ReadWholeFile(PathIn(folder), bytes, kMaxFileBytes) != FileReadResult::Ok) return false;
    return DecodeLayout(bytes, layout);
}

bool SaveLayoutFile(const wxString& folder, const WindowLayout& layout)
{
    return WriteFileAtomically(PathIn(folder), EncodeLayout(layout), 0644);
}

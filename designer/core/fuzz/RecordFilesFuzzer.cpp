// Feeds arbitrary bytes to every record-file decoder. Whatever decodes must encode without
// losing a character (every byte of a stored string has its character and back), and
// decoding and encoding that again must give the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include "RecordCodec.h"

namespace {

template <class T, class Decode, class Encode>
void Check(const std::string& bytes, Decode decode, Encode encode)
{
    std::vector<T> items;
    if (!decode(bytes, items, nullptr))
        return;
    wxString lossy;
    const std::string first = encode(items, &lossy);
    if (!lossy.empty())
        abort();
    std::vector<T> again;
    if (!decode(first, again, nullptr) || again.size() != items.size())
        abort();
    if (encode(again, nullptr) != first)
        abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    Check<Lane>(bytes, DecodeLanes, EncodeLanes);
    Check<StoredRecord<Board>>(bytes, DecodeBoards, EncodeBoards);
    Check<StoredRecord<Trigger>>(bytes, DecodeTriggers, EncodeTriggers);
    Check<StoredRecord<Camera>>(bytes, DecodeCameras, EncodeCameras);
    Check<StoredRecord<Integrator>>(bytes, DecodeIntegrators, EncodeIntegrators);
    Check<StoredRecord<PostProcessor>>(bytes, DecodeProcessors, EncodeProcessors);
    return 0;
}

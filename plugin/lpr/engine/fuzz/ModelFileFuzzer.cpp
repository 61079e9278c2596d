// Feeds arbitrary bytes to the two loaders of outside files: the character model and the
// template text. A model that loads must classify a small image without fault.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>
#include "CharClassifier.h"
#include "PlateTemplateSet.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    FILE* f = fmemopen(const_cast<std::uint8_t*>(data), size, "rb");
    if (f) {
        CharClassifier cls;
        if (cls.Load(f) == 0) {
            std::vector<unsigned char> pix(24 * 12);
            for (size_t i = 0; i < pix.size(); i++) pix[i] = (unsigned char)(i * 37);
            std::vector<const unsigned char*> rows;
            for (int y = 0; y < 24; y++) rows.push_back(&pix[y * 12]);
            OcrAlternative alts[10];
            int box[2];
            int n = cls.Classify(rows.data(), 24, 12, alts, box, 10, 10);
            if (n > 10) abort();
        }
    }
    PlateTemplateSet set;
    set.ReadText(wxString::FromUTF8(reinterpret_cast<const char*>(data), size));
    for (const PlateTemplate& t : set.templates)
        if (t.templateIndex != -1) abort();
    return 0;
}

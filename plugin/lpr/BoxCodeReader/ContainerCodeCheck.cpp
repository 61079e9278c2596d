#include "ContainerCodeCheck.h"

namespace {

constexpr int kCodeLength = 11;

bool IsLetter(std::uint16_t c) { return c >= 'A' && c <= 'Z'; }
bool IsDigit(std::uint16_t c) { return c >= '0' && c <= '9'; }

int LetterValue(char c)
{
    // A is 10; each multiple of 11 is skipped on the way up.
    int v = 10;
    for (char l = 'A'; l < c; ++l) {
        ++v;
        if (v % 11 == 0) ++v;
    }
    return v;
}

// The alternatives one position may give at offset j of a code: letters for the owner code
// and category, digits after; at most the two best.
ArrayCar Allowed(const ArrayCar& alternatives, int j)
{
    ArrayCar kept;
    for (const CharAlternative& a : alternatives) {
        const bool wrongKind = j <= 3 ? IsDigit(a.code) : IsLetter(a.code);
        if (wrongKind) continue;
        kept.push_back(a);
        if (kept.size() == 2) break;
    }
    return kept;
}

} // namespace

int Iso6346CheckDigit(const std::string& text)
{
    if (text.size() < 10) return -1;
    long long sum = 0;
    for (int j = 0; j < 10; ++j) {
        const char c = text[static_cast<size_t>(j)];
        const int value = c >= 'A' && c <= 'Z' ? LetterValue(c) : static_cast<unsigned char>(c) - 48;
        sum += static_cast<long long>(value) * (1LL << j);
    }
    if (sum < 0) return -1;
    const int r = static_cast<int>(sum % 11);
    return r == 10 ? 0 : r;
}

CodeReading FindContainerCode(const std::vector<ArrayCar>& positions, std::vector<CodeReading>* readings)
{
    CodeReading best;
    best.text = "-";
    const int count = static_cast<int>(positions.size());
    bool found = false;
    // Each start filters its own copy, counting the letter positions from that start.
    for (int s = 0; s + kCodeLength <= count; ++s) {
        std::vector<ArrayCar> run;
        run.reserve(kCodeLength);
        for (int j = 0; j < kCodeLength; ++j) run.push_back(Allowed(positions[static_cast<size_t>(s + j)], j));
        for (int mask = 0; mask < (1 << kCodeLength); ++mask) {
            std::string text(kCodeLength, ' ');
            int confidence = 0;
            bool exists = true;
            for (int j = 0; j < kCodeLength && exists; ++j) {
                const size_t pick = (mask >> j) & 1;
                const ArrayCar& alternatives = run[static_cast<size_t>(j)];
                if (pick >= alternatives.size()) {
                    exists = false;
                    break;
                }
                const std::uint16_t code = alternatives[pick].code;
                text[static_cast<size_t>(j)] = code < 128 ? static_cast<char>(code) : '-';
                confidence += alternatives[pick].confidence;
            }
            if (!exists) continue;
            const int check = Iso6346CheckDigit(text);
            if (check < 0 || text[10] != '0' + check) continue;
            CodeReading reading{text, confidence, s};
            if (readings) readings->push_back(reading);
            if (!found || confidence > best.confidence) {
                best = reading;
                found = true;
            }
        }
    }
    return best;
}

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

namespace {

// The run's text with position j (-1: none) at its second alternative.
CodeReading RunReading(const std::vector<ArrayCar>& run, int j, int start)
{
    CodeReading r;
    r.text.assign(kCodeLength, ' ');
    r.start = start;
    for (int k = 0; k < kCodeLength; ++k) {
        const CharAlternative& a = run[static_cast<size_t>(k)][k == j ? 1 : 0];
        r.text[static_cast<size_t>(k)] = a.code < 128 ? static_cast<char>(a.code) : '-';
        r.confidence += a.confidence;
    }
    return r;
}

bool CheckDigitFits(const std::string& text)
{
    const int check = Iso6346CheckDigit(text);
    return check >= 0 && text[10] == '0' + check;
}

// The code of one run: the best alternatives as read, or else the single substitution of a
// close second alternative before the check digit that makes the check digit fit; nothing
// when two such substitutions would, as either may be the misread.
bool ReadRun(const std::vector<ArrayCar>& run, int start, CodeReading& out)
{
    for (const ArrayCar& a : run)
        if (a.empty()) return false;
    out = RunReading(run, -1, start);
    if (CheckDigitFits(out.text)) return true;
    int fits = 0;
    for (int j = 0; j < kCodeLength - 1; ++j) {
        const ArrayCar& a = run[static_cast<size_t>(j)];
        if (a.size() < 2 || a[1].confidence < a[0].confidence - kCloseAlternative) continue;
        const CodeReading r = RunReading(run, j, start);
        if (!CheckDigitFits(r.text)) continue;
        if (++fits > 1) return false;
        out = r;
    }
    return fits == 1;
}

} // namespace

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
        CodeReading reading;
        if (!ReadRun(run, s, reading)) continue;
        if (readings) readings->push_back(reading);
        if (!found || reading.confidence > best.confidence) {
            best = reading;
            found = true;
        }
    }
    return best;
}

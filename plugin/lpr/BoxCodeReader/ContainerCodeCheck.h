#pragma once
// The ISO 6346 check digit, and the search for the best code with a right check digit among
// the alternatives of eleven consecutive character positions.
#include <string>
#include <vector>
#include "Components.h"

// Check digit of the first ten characters (owner code, category letter, serial): letters by
// the ISO table (A 10, B 12 ... Z 38, multiples of 11 skipped), digits as themselves, any
// other character as its code minus 48; the weighted sum modulo 11, 10 written as 0.
// -1 when text is shorter than ten characters or the sum is negative.
int Iso6346CheckDigit(const std::string& text);

struct CodeReading {
    std::string text;      // the eleven characters
    int confidence = 0;    // sum of their confidences
    int start = 0;         // first position used
};

// How far below a position's best alternative its second may lie and still replace it.
constexpr int kCloseAlternative = 10;

// positions: the alternatives of each read character, best first, as capitals, digits or
// "-". Every run of eleven positions is tried: in each, the first four keep only letters and
// the rest only digits ("-" stays in both), each then keeps its two best. A run's reading is
// its best alternatives when the last is the check digit of the first ten; else the one
// choice of a second alternative, at most kCloseAlternative below its best and never for the
// check digit itself, that makes it fit; none when no such choice or more than one fits. The
// readings are appended to readings when given. Returns the reading with the largest sum,
// the earlier found on a tie; without any, confidence 0 and text "-".
CodeReading FindContainerCode(const std::vector<ArrayCar>& positions, std::vector<CodeReading>* readings = nullptr);

#pragma once
// Connected components and character alternatives: the candidate arrays of a read.
// Value types: copying an array copies its elements (deep copy).
#include <cstdint>
#include <vector>

struct CharAlternative {
    std::uint16_t code = 0;   // 16-bit character code
    int confidence = 0;       // 0 to 100
};
typedef std::vector<CharAlternative> ArrayCar;

// One connected component, one character, or one character position of a reading.
struct ComponenteConnessa {
    ArrayCar entries;          // alternatives, best first (character positions only)
    int x = 0, y = 0, w = 0, h = 0;
    int aspect = 0;            // w * 1000 / h
    int area = 0;              // contour area, rounded down
    int row = 0;               // 1 upper (or only) row, 2 lower row
    int charLevel = 0;
    int backgroundLevel = 0;
    int contrast = 0;          // backgroundLevel - charLevel
    int darkness = 0;
    float meanGrey = 0.0f;
};
typedef std::vector<ComponenteConnessa> ArrayComp;

#pragma once
// Characters as the container code reader hands them to the classifier: painted digits and
// capitals drawn from the container faces, spoilt a little, then turned into the reader's own
// reading image (bright strokes on dark, 32 rows, smoothed) by the reader's own steps.
#include <cstdint>
#include <string>
#include <vector>
#include <opencv2/core.hpp>
#include "GlyphRenderer.h"

class OcrModelBuilder;

// The bold sans faces container codes are painted in (DejaVu Sans Bold and Sans Condensed
// Bold); only the files present are returned.
std::vector<std::string> ContainerFontFiles();

// One character ch: a stroke weight from one pixel thinner to two bolder (at 40 pixels), turned
// up to 4 degrees, 18 to 40 pixels high, blurred, noised; then read as a code on one row
// (dark detail) or, when stacked, between the stroke and ground levels. Empty when the face
// has no ink for ch.
cv::Mat ContainerGlyph(GlyphRenderer& renderer, char ch, bool stacked, cv::RNG& rng);

// Adds perFont such characters of every digit and capital in each face, half of them stacked,
// drawn reproducibly from seed. Returns the number added.
int AddContainerGlyphs(OcrModelBuilder& builder, const std::vector<std::string>& fontFiles, int perFont,
                       uint64_t seed);

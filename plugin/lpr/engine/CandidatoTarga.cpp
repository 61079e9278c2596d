/*
 * Copies candidates by value, images included, and lets a candidate drop its pixels while keeping
 * its results.
 */
#include "CandidatoTarga.h"

// The in-class initialisers run first, then the assignment overwrites them.
CandidatoTarga::CandidatoTarga(const CandidatoTarga& other) { *this = other; }

// Every member is listed by hand, so a new field must be added here or copies will silently lose
// it.
CandidatoTarga& CandidatoTarga::operator=(const CandidatoTarga& o) {
    if (this == &o) return *this;
    x = o.x; y = o.y; w = o.w; h = o.h;
    index = o.index;
    originalRead = o.originalRead; bestRead = o.bestRead; bestTemplate = o.bestTemplate;
    formFactor = o.formFactor; charGrey = o.charGrey;
    leftBound = o.leftBound; rightBound = o.rightBound;
    topLine = o.topLine; middleLine = o.middleLine; bottomLine = o.bottomLine;
    rotateDeskew = o.rotateDeskew; skewAngle = o.skewAngle; slantAngle = o.slantAngle;
    confidenceSum = o.confidenceSum; transitionDensity = o.transitionDensity;
    rowCount = o.rowCount; meanCharHeight = o.meanCharHeight; charHeight = o.charHeight;
    comps = o.comps; chars = o.chars; reads = o.reads;
    // Images are owned: a copy gets its own pixels.
    enhancedCrop = o.enhancedCrop.clone(); binaryCrop = o.binaryCrop.clone();
    darknessCrop = o.darknessCrop.clone(); normGrey = o.normGrey.clone();
    charMask = o.charMask.clone(); normDarkness = o.normDarkness.clone();
    text = o.text;
    return *this;
}

// Boxes, reads and text survive, but stages that need the crops can no longer run.
void CandidatoTarga::ReleaseImages() {
    enhancedCrop.release(); binaryCrop.release(); darknessCrop.release();
    normGrey.release(); charMask.release(); normDarkness.release();
}

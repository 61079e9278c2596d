#pragma once
// Reading a normalised candidate's characters with the shared classifier, a few slightly
// different cuts per character, then the search for the code with a right check digit.
#include <vector>
#include "CharClassifier.h"
#include "CodeRecords.h"

// The classifier accepts a character when both confidences of its class reach this.
constexpr int kCodeAcceptance = 30;
constexpr int kCodeAlternatives = 10;

// The rectangle (first column, first row, last column, last row; inclusive) of cut attempt
// 0..12 of an f x hh character, o the expected width; clamped to the character.
cv::Rect CutAttempt(int attempt, int f, int hh, int o);

// The cut of box from the reading image as the classifier gets it: the box and the row above,
// 32 rows high, smoothed. Empty when the cut is too small.
cv::Mat CodeCharacterImage(const cv::Mat& reading, const CodeBox& box);

// The classifier's answer as the code reader keeps it: letters as capitals, digits as they
// are, anything else "-"; the confidence is the first one.
CharAlternative CodeCharacter(const OcrAlternative& a);

// Look-alike corrections on n (at least 2) accepted alternatives: y over a close v becomes v;
// a round o or 0 over a close d becomes d, the second 0.
void CorrectLookAlikes(OcrAlternative* alternatives, int n);

// Classifies every normalised box of candidate into its positions and text; counts the
// characters no cut made readable. A confidently read character moves runningAspect towards
// its box's width in percent of its height.
void ReadCodeCharacters(CodeCandidate& candidate, CharClassifier& classifier, float& runningAspect);

// Reads the characters, then keeps the best code with a right check digit as the candidate's
// text and confidence sum (0 and "-" without one).
void ReadCode(CodeCandidate& candidate, CharClassifier& classifier, float& runningAspect);

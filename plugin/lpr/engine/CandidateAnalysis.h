#pragma once
// Per-candidate stages: component refinement, segmentation, text lines, deskew, character
// extraction and slant, character reading and template matching.
#include "CandidatoTarga.h"

class DorvLPR;
struct LprProfile;

int RefineComponents(CandidatoTarga& c, const DorvLPR& engine);
int Segment(CandidatoTarga& c, const DorvLPR& engine);
int DominantAspect(CandidatoTarga& c);

int FitTextLines(CandidatoTarga& c);
int Deskew(CandidatoTarga& c);
int ExtractCharacters(CandidatoTarga& c);
int CleanCharacters(CandidatoTarga& c);
int MeasureSlant(CandidatoTarga& c);
int CorrectSlant(CandidatoTarga& c);
ComponenteConnessa NearestCharacter(const CandidatoTarga& c, int column);
cv::Mat RotateImage(const cv::Mat& image, double angle, bool binarise);
cv::Mat ShearImage(const cv::Mat& image, double angle);

int ReadCharacters(DorvLPR& engine, CandidatoTarga& c);
int TestRoundLetter(const CandidatoTarga& c, const ComponenteConnessa& ch);
int TestCG(const CandidatoTarga& c, const ComponenteConnessa& ch);
int TestVY(const CandidatoTarga& c, const ComponenteConnessa& ch);

int MatchOneRow(CandidatoTarga& c, PlateTemplateSet& set, const LprProfile& profile);
int MatchTwoRows(CandidatoTarga& c, PlateTemplateSet& set, const LprProfile& profile);
int MaskSimilarity(wxString a, wxString b, const LprProfile& profile);
// The form-factor term of a template for a candidate's form factor (0 to 100).
int FormFactorScore(const PlateTemplate& t, int formFactor);

#pragma once
// Between the live view's pixels and the detection area's per mille of the shown crop.
#include "PictureFit.h"
#include "TriggerRecord.h"

namespace trigger {

// A view position as per mille of the picture shown at rect: (x - left) * 1000 / width,
// likewise for y; clamped to 0..1000 (a click beside the picture takes its edge); 0 when
// the picture is less than a pixel wide or high.
AreaPoint ViewToPerMille(int x, int y, const PictureRect& rect);

// Where an area point is drawn: left + width * px / 1000, top + height * py / 1000.
void PerMilleToView(const AreaPoint& p, const PictureRect& rect, int& x, int& y);

// Size of the text band's font: the text measured at 14 points is measuredWidth x
// measuredHeight; the band is 25 pixels high and viewWidth wide. A measure of 0 counts as
// the view's width or the band's height.
double BandFontSize(int viewWidth, int measuredWidth, int measuredHeight);

// The smallest crop the view shows; a smaller one is not drawn.
constexpr int kSmallestShownCrop = 10;

}  // namespace trigger

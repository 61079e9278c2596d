#pragma once
// Where a picture goes when it is shown as large as it fits in a window, keeping its
// aspect ratio, centred.
#include "DorvApi.h"

struct PictureRect {
    int left = 0, top = 0, width = 0, height = 0;
    bool operator==(const PictureRect& o) const
    {
        return left == o.left && top == o.top && width == o.width && height == o.height;
    }
};

// A picture of pictureWidth x pictureHeight in a window of clientWidth x clientHeight:
// with the aspect a = picture width / height (1 for a height of 0), a window wider than a
// gets the full height and a x height, otherwise the full width and width / a (truncated).
DORV_API PictureRect FitPicture(int clientWidth, int clientHeight, int pictureWidth, int pictureHeight);

// Where the picture of the asked-for client size stands in a window that the desktop made another
// size: the largest rectangle of the picture's proportions that fits, centred, and which pixel of
// the picture a window pixel shows there. Used by the swap, which scales the picture into the
// window, and by the mouse, which points into it.
#pragma once

#include <cstdint>

// A rectangle in window pixels, x to the right and y downward from the window's top-left corner.
struct PictureFit {
    int32_t Left, Top, Width, Height;
};

// The picture of pictureWidth x pictureHeight, scaled to the largest size that fits into the
// window with its proportions kept (the scaled side rounded to the nearest pixel) and centred; an
// odd pixel left over goes to the right or the bottom. The whole window when the sizes are equal;
// empty when the window or the picture is.
PictureFit FitPicture(int32_t pictureWidth, int32_t pictureHeight, int32_t windowWidth, int32_t windowHeight);

// Along one axis: the picture pixel that the window pixel at `position` shows, when the picture's
// pictureLength pixels are scaled over fitLength window pixels from fitStart and each window pixel
// shows the picture pixel under its centre (nearest-neighbour). Positions before or after the
// picture give its first or its last pixel.
int32_t PicturePixelAt(int32_t position, int32_t fitStart, int32_t fitLength, int32_t pictureLength);

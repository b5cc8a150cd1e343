// The fitted picture's place in the window, and the way back from a window pixel to the picture.
#include "platform/sdl/picture_fit.h"

// length x numerator / denominator, rounded to the nearest integer (halves upward).
static int32_t ScaledRounded(int32_t length, int32_t numerator, int32_t denominator) {
    return static_cast<int32_t>((2 * int64_t{length} * numerator + denominator) / (2 * int64_t{denominator}));
}

PictureFit FitPicture(int32_t pictureWidth, int32_t pictureHeight, int32_t windowWidth, int32_t windowHeight) {
    if (pictureWidth <= 0 || pictureHeight <= 0 || windowWidth <= 0 || windowHeight <= 0) return PictureFit{0, 0, 0, 0};
    PictureFit fit = {0, 0, windowWidth, windowHeight};
    // Compared without division: the window is wider than the picture's proportions, or not.
    if (int64_t{windowWidth} * pictureHeight > int64_t{windowHeight} * pictureWidth) {
        fit.Width = ScaledRounded(windowHeight, pictureWidth, pictureHeight);
    } else {
        fit.Height = ScaledRounded(windowWidth, pictureHeight, pictureWidth);
    }
    if (fit.Width < 1) fit.Width = 1;
    if (fit.Height < 1) fit.Height = 1;
    fit.Left = (windowWidth - fit.Width) / 2;
    fit.Top = (windowHeight - fit.Height) / 2;
    return fit;
}

int32_t PicturePixelAt(int32_t position, int32_t fitStart, int32_t fitLength, int32_t pictureLength) {
    if (fitLength <= 0 || pictureLength <= 0 || position < fitStart) return 0;
    // The window pixel's centre, position - fitStart + 1/2, in picture pixels: in halves, so
    // that the division stays exact.
    const int64_t pixel = (2 * (int64_t{position} - fitStart) + 1) * pictureLength / (2 * int64_t{fitLength});
    return pixel < pictureLength ? static_cast<int32_t>(pixel) : pictureLength - 1;
}

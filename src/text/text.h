// Text drawn pixel by pixel into the FrameBuffer from the bitmap fonts.
#pragma once

#include <cstdint>

// Writes TextBuffer like snprintf, cut to fit.
void FormatText(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

// One opaque pixel into the FrameBuffer; pixels outside 320 x 240 are dropped.
void PutPixel(int32_t x, int32_t y, int32_t red, int32_t green, int32_t blue);

// TextBuffer in the 8 x 12 font, glyph rows y - 1 down to y - 12.
void DrawLargeText(int32_t x, int32_t y, int32_t red, int32_t green, int32_t blue);
void DrawLargeTextMirrored(const char* text, int32_t x, int32_t y, int32_t red, int32_t green, int32_t blue);
void DrawSmallText(int32_t x, int32_t y, int32_t red, int32_t green, int32_t blue);
void DrawSmallTextMirrored(int32_t x, int32_t y, int32_t red, int32_t green, int32_t blue, int32_t extra);
void DrawCondensedTextMirrored(int32_t x, int32_t y, int32_t red, int32_t green, int32_t blue);
void DrawSmallTextShadowed(int32_t x, int32_t y, int32_t red, int32_t green, int32_t blue);

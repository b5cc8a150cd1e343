// PNG and Windows icon encoders for the build-time picture tool: 8-bit RGBA pictures, row 0 at
// the top. The PNG data is deflated by zlib; an icon holds one entry per size, the 256 px one as
// PNG and the smaller ones as 32-bit bitmaps with their transparency mask, as Windows XP reads them.
#pragma once

#include <cstdint>
#include <vector>

struct RgbaPicture {
    int Width, Height;
    std::vector<uint8_t> Bytes;  // R, G, B, A per pixel, rows from the top
};

std::vector<uint8_t> EncodePng(const RgbaPicture& picture);

// Each picture must be square, 1 to 256 px.
std::vector<uint8_t> EncodeIco(const std::vector<RgbaPicture>& pictures);

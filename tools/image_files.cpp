// PNG and Windows icon encoders for the build-time picture tool.
#include "image_files.h"

#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

void PutBE32(std::vector<uint8_t>& out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

void PutLE(std::vector<uint8_t>& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; i++) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// A chunk: length, type, data, and the CRC of type and data.
void PutChunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
    PutBE32(out, static_cast<uint32_t>(data.size()));
    const size_t typeAt = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    PutBE32(out, static_cast<uint32_t>(crc32(0, out.data() + typeAt, static_cast<uInt>(data.size() + 4))));
}

}  // namespace

std::vector<uint8_t> EncodePng(const RgbaPicture& picture) {
    static const uint8_t SIGNATURE[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> out(SIGNATURE, SIGNATURE + 8);

    std::vector<uint8_t> header;
    PutBE32(header, static_cast<uint32_t>(picture.Width));
    PutBE32(header, static_cast<uint32_t>(picture.Height));
    header.insert(header.end(), {8, 6, 0, 0, 0});  // 8 bits a channel, RGBA, deflate, no filter method, no interlace
    PutChunk(out, "IHDR", header);

    // Every row with filter 0 (none): the pictures are flat colours, which deflate well as they are.
    const size_t rowBytes = static_cast<size_t>(picture.Width) * 4;
    std::vector<uint8_t> raw;
    for (int y = 0; y < picture.Height; y++) {
        raw.push_back(0);
        raw.insert(raw.end(), picture.Bytes.begin() + y * rowBytes, picture.Bytes.begin() + (y + 1) * rowBytes);
    }
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::vector<uint8_t> packed(packedSize);
    if (compress2(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()), 9) != Z_OK) {
        fprintf(stderr, "zul_make_pictures: zlib could not deflate a picture\n");
        exit(1);
    }
    packed.resize(packedSize);
    PutChunk(out, "IDAT", packed);
    PutChunk(out, "IEND", {});
    return out;
}

// A bitmap entry: the 40-byte information header with twice the height (picture and mask), the
// BGRA rows from the bottom, then the 1-bit mask rows (1 where transparent), each padded to 4 bytes.
static std::vector<uint8_t> EncodeIconBitmap(const RgbaPicture& p) {
    std::vector<uint8_t> out;
    const uint32_t maskRowBytes = ((static_cast<uint32_t>(p.Width) + 31) / 32) * 4;
    PutLE(out, 40, 4);
    PutLE(out, static_cast<uint32_t>(p.Width), 4);
    PutLE(out, static_cast<uint32_t>(p.Height * 2), 4);
    PutLE(out, 1, 2);
    PutLE(out, 32, 2);
    PutLE(out, 0, 4);  // no compression
    PutLE(out, static_cast<uint32_t>(p.Width * p.Height * 4) + maskRowBytes * p.Height, 4);
    for (int i = 0; i < 4; i++) PutLE(out, 0, 4);  // resolution and colour counts
    for (int y = p.Height - 1; y >= 0; y--)
        for (int x = 0; x < p.Width; x++) {
            const uint8_t* px = &p.Bytes[(static_cast<size_t>(y) * p.Width + x) * 4];
            out.insert(out.end(), {px[2], px[1], px[0], px[3]});
        }
    for (int y = p.Height - 1; y >= 0; y--) {
        std::vector<uint8_t> row(maskRowBytes, 0);
        for (int x = 0; x < p.Width; x++)
            if (p.Bytes[(static_cast<size_t>(y) * p.Width + x) * 4 + 3] < 128) row[x / 8] |= 0x80 >> (x % 8);
        out.insert(out.end(), row.begin(), row.end());
    }
    return out;
}

// The icon directory (6 bytes), one 16-byte entry per picture, then the pictures' data.
std::vector<uint8_t> EncodeIco(const std::vector<RgbaPicture>& pictures) {
    std::vector<std::vector<uint8_t>> images;
    for (const RgbaPicture& p : pictures) images.push_back(p.Width >= 256 ? EncodePng(p) : EncodeIconBitmap(p));
    std::vector<uint8_t> out;
    PutLE(out, 0, 2);
    PutLE(out, 1, 2);  // an icon, not a cursor
    PutLE(out, static_cast<uint32_t>(pictures.size()), 2);
    uint32_t offset = static_cast<uint32_t>(6 + 16 * pictures.size());
    for (size_t i = 0; i < pictures.size(); i++) {
        const int side = pictures[i].Width;
        out.push_back(static_cast<uint8_t>(side >= 256 ? 0 : side));  // 0 stands for 256
        out.push_back(static_cast<uint8_t>(side >= 256 ? 0 : side));
        out.push_back(0);  // no palette
        out.push_back(0);
        PutLE(out, 1, 2);   // planes
        PutLE(out, 32, 2);  // bits per pixel
        PutLE(out, static_cast<uint32_t>(images[i].size()), 4);
        PutLE(out, offset, 4);
        offset += static_cast<uint32_t>(images[i].size());
    }
    for (const std::vector<uint8_t>& image : images) out.insert(out.end(), image.begin(), image.end());
    return out;
}

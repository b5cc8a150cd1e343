// The BMP picture loader and the upload of the six scene pictures into the current GL context.
// A slot's pixel block outlives every GL context, so each new window uploads the same pictures.
#include "assets/bmp_texture.h"

#include <cstdio>
#include <cstdlib>

#include "core/app_state.h"
#include "core/zul_defs.h"
#include "platform/gl_api.h"
#include "platform/platform.h"

namespace {

constexpr int32_t BMP_HEADER_BYTES = 54;  // 14-byte file header and 40-byte information header
constexpr int32_t BMP_MAX_SIDE = 16384;   // far beyond any texture GL takes; refuses absurd sizes early

const char* const SCENE_TEXTURE_PATHS[SCENE_TEXTURE_COUNT] = {
    ".\\bmp_cube\\structure_castle.bmp",  // 0, F5
    ".\\bmp_cube\\brickold2.bmp",         // 1, F6, the default walls
    ".\\bmp_cube\\PAVENT.bmp",            // 2, F7, every floor
    ".\\bmp_cube\\4_VIDEOGAME.bmp",       // 3, F8, marker cubes and projectiles
    ".\\bmp_cube\\brickold3.bmp",         // 4, F9
    ".\\bmp_cube\\green.bmp",             // 5, turret cubes
};

uint32_t ReadLE32(const uint8_t* bytes) {
    return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
           static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

bool ReadExactly(PlatformFile file, uint8_t* buffer, int32_t byteCount) {
    return PlatformReadFile(file, buffer, byteCount) == byteCount;
}

// Reads the pixel rows at the file's current position into block, dropping the padding that
// brings each stored row to a multiple of 4 bytes. The last row's padding need not be present.
bool ReadPixelRows(PlatformFile file, uint8_t* block, int32_t width, int32_t height) {
    const int32_t rowBytes = width * 3;
    const int32_t padBytes = (4 - rowBytes % 4) % 4;
    if (padBytes == 0) return ReadExactly(file, block, rowBytes * height);
    uint8_t pad[4];
    for (int32_t row = 0; row < height; row++) {
        if (!ReadExactly(file, block + static_cast<size_t>(row) * rowBytes, rowBytes)) return false;
        if (row + 1 < height && !ReadExactly(file, pad, padBytes)) return false;
    }
    return true;
}

// Everything after the file is open: the slot is written only once the whole picture has been
// read. Returns null when the picture is in the slot, otherwise why it is not.
const char* LoadOpenBitmap(PlatformFile file, TextureSlot* slot) {
    uint8_t header[BMP_HEADER_BYTES];
    if (!ReadExactly(file, header, BMP_HEADER_BYTES)) return "shorter than a BMP header";
    if (header[0] != 'B' || header[1] != 'M') return "not a BMP file";
    if (header[28] != 24) return "not 24 bits per pixel";

    const uint32_t width = ReadLE32(header + 18);
    const uint32_t height = ReadLE32(header + 22);
    // Zero, negative (top-down) and oversized pictures are refused; within these bounds no
    // byte count below can overflow.
    if (width == 0 || height == 0 || width > BMP_MAX_SIDE || height > BMP_MAX_SIDE) return "width or height out of range";

    // Files with a larger information header (108 or 124 bytes) or a colour table say where their
    // pixels start; an offset pointing into the 54 header bytes is not believed.
    const uint32_t dataOffset = ReadLE32(header + 10);
    const int64_t pixelStart = dataOffset > BMP_HEADER_BYTES ? dataOffset : BMP_HEADER_BYTES;

    const int64_t rowBytes = static_cast<int64_t>(width) * 3;
    const int64_t storedRowBytes = (rowBytes + 3) / 4 * 4;
    const int64_t neededBytes = storedRowBytes * (height - 1) + rowBytes;
    const int64_t fileBytes = PlatformFileSize(file);
    // Refuses a short file before allocating for it, so a hostile header cannot ask for a huge block.
    if (fileBytes >= 0 && fileBytes - pixelStart < neededBytes) return "pixel data cut short";
    if (pixelStart != BMP_HEADER_BYTES && !PlatformSeekFile(file, pixelStart)) return "pixel data cut short";

    const size_t blockBytes = static_cast<size_t>(rowBytes) * height;
    uint8_t* block = static_cast<uint8_t*>(malloc(blockBytes));
    if (!block) return "out of memory";
    if (!ReadPixelRows(file, block, static_cast<int32_t>(width), static_cast<int32_t>(height))) {
        free(block);
        return "pixel data cut short";
    }
    // The file stores blue, green, red; the rows follow one another without gaps now, so the
    // swap walks the whole block in steps of one pixel.
    for (size_t i = 0; i < blockBytes; i += 3) {
        uint8_t blue = block[i];
        block[i] = block[i + 2];
        block[i + 2] = blue;
    }

    free(slot->Pixels);
    slot->Pixels = block;
    slot->Width = static_cast<int32_t>(width);
    slot->Height = static_cast<int32_t>(height);
    slot->BytesPerPixel = 3;
    return nullptr;
}

// Why a file could not be opened for reading.
const char* OpenFailure(const char* path) {
    switch (PlatformExamineFile(path)) {
    case FILE_KIND_MISSING:
        return "no such file";
    case FILE_KIND_NOT_REGULAR:
        return "not a regular file";
    default:
        return "cannot be read";
    }
}

}  // namespace

bool CreateTextureTable() {
    App.TextureTable = static_cast<TextureSlot*>(calloc(MAX_TEXTURE_SLOTS, sizeof(TextureSlot)));
    return App.TextureTable != nullptr;
}

bool LoadBitmapTexture(const char* path, int32_t slot) {
    PlatformFile file = PlatformOpenFileForReading(path);
    const char* failure = file ? LoadOpenBitmap(file, &App.TextureTable[slot]) : OpenFailure(path);
    PlatformCloseFile(file);
    if (!failure) return true;
    char problem[PLATFORM_PATH_SIZE + 64];
    snprintf(problem, sizeof problem, "cannot load %s: %s", path, failure);
    PlatformReportProblem(problem);
    return false;
}

void LoadSceneTextures() {
    for (int32_t k = 0; k < SCENE_TEXTURE_COUNT; k++) LoadBitmapTexture(SCENE_TEXTURE_PATHS[k], k);
}

int UploadTextures() {
    // A slot that never loaded gets this one grey pixel, so GL is never handed a size without data.
    static const uint8_t MISSING_PICTURE[3] = {128, 128, 128};

    glGenTextures(SCENE_TEXTURE_COUNT, App.TextureNames);
    // The blocks hold rows without padding; alignment 1 keeps GL from reading past a block whose
    // width is not a multiple of 4. The previous alignment is put back for the rest of the program.
    GLint unpackAlignment = 4;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &unpackAlignment);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    for (int32_t k = 0; k < SCENE_TEXTURE_COUNT; k++) {
        const TextureSlot& slot = App.TextureTable[k];
        const bool loaded = slot.Pixels && slot.Width > 0 && slot.Height > 0;
        glBindTexture(GL_TEXTURE_2D, App.TextureNames[k]);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexImage2D(GL_TEXTURE_2D, 0, 3, loaded ? slot.Width : 1, loaded ? slot.Height : 1, 0, GL_RGB,
                     GL_UNSIGNED_BYTE, loaded ? slot.Pixels : MISSING_PICTURE);
    }
    glPixelStorei(GL_UNPACK_ALIGNMENT, unpackAlignment);
    return 1;
}

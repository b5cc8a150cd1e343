// For the end-to-end tests: how many pixels of a 320 x 240 screenshot (binary PPM) have a colour
// that occurs in each given BMP picture, one count per line in the order given. Textures are
// filtered NEAREST and not tinted, so every pixel of a textured face is one of its picture's colours.
// Usage: picture_colours <shot.ppm> <picture.bmp>...
#include <cstdio>
#include <set>
#include <vector>

#include "assets/bmp_texture.h"
#include "core/app_state.h"
#include "core/zul_defs.h"

static bool ReadPpm(const char* path, std::vector<uint32_t>* pixels) {
    FILE* f = fopen(path, "rb");
    if (!f) return false;
    int width = 0, height = 0, maxValue = 0;
    bool ok = fscanf(f, "P6 %d %d %d", &width, &height, &maxValue) == 3 && maxValue == 255 && fgetc(f) != EOF &&
              width > 0 && height > 0 && width <= 4096 && height <= 4096;
    std::vector<uint8_t> bytes(ok ? static_cast<size_t>(width) * height * 3 : 0);
    ok = ok && fread(bytes.data(), 1, bytes.size(), f) == bytes.size();
    fclose(f);
    for (size_t i = 0; ok && i < bytes.size(); i += 3)
        pixels->push_back(static_cast<uint32_t>(bytes[i]) << 16 | bytes[i + 1] << 8 | bytes[i + 2]);
    return ok;
}

int main(int argc, char** argv) {
    if (argc < 3) {
        fprintf(stderr, "usage: picture_colours <shot.ppm> <picture.bmp>...\n");
        return 2;
    }
    std::vector<uint32_t> shot;
    if (!CreateTextureTable() || !ReadPpm(argv[1], &shot)) {
        fprintf(stderr, "picture_colours: cannot read %s\n", argv[1]);
        return 1;
    }
    for (int a = 2; a < argc; a++) {
        if (!LoadBitmapTexture(argv[a], 0)) {
            fprintf(stderr, "picture_colours: cannot load %s\n", argv[a]);
            return 1;
        }
        const TextureSlot& slot = App.TextureTable[0];
        std::set<uint32_t> colours;
        for (int i = 0; i < slot.Width * slot.Height * 3; i += 3)
            colours.insert(static_cast<uint32_t>(slot.Pixels[i]) << 16 | slot.Pixels[i + 1] << 8 | slot.Pixels[i + 2]);
        int count = 0;
        for (uint32_t pixel : shot) count += colours.count(pixel) ? 1 : 0;
        printf("%d\n", count);
    }
    return 0;
}

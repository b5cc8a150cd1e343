// zul_make_pictures <folder>: draws the six scene pictures procedurally and writes them as
// 24-bit BMP files into the folder. Deterministic; a file whose bytes would not change is left alone.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

struct Rgb {
    int R, G, B;
};

struct Picture {
    int Width, Height;
    std::vector<Rgb> Pixels;  // row 0 at the top while drawing; flipped when written
    Rgb& At(int x, int y) { return Pixels[((y % Height + Height) % Height) * Width + ((x % Width + Width) % Width)]; }
};

Picture MakePicture(int width, int height, Rgb fill) {
    return Picture{width, height, std::vector<Rgb>(static_cast<size_t>(width) * height, fill)};
}

// A fixed integer hash, so every run draws the same pictures on every machine.
uint32_t Hash(uint32_t a, uint32_t b, uint32_t seed) {
    uint32_t h = a * 0x9E3779B1u ^ (b + 0x7F4A7C15u) * 0x85EBCA77u ^ seed * 0xC2B2AE3Du;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    h *= 0x297A2D39u;
    h ^= h >> 15;
    return h;
}

// -range .. +range, from the hash.
int Jitter(uint32_t a, uint32_t b, uint32_t seed, int range) {
    return static_cast<int>(Hash(a, b, seed) % static_cast<uint32_t>(2 * range + 1)) - range;
}

Rgb Shade(Rgb c, int delta) { return Rgb{c.R + delta, c.G + delta, c.B + delta}; }

Rgb Mix(Rgb a, Rgb b, int percentOfB) {
    return Rgb{a.R + (b.R - a.R) * percentOfB / 100, a.G + (b.G - a.G) * percentOfB / 100,
               a.B + (b.B - a.B) * percentOfB / 100};
}

// Rows of rectangular blocks, every other row shifted by half a block; mortar lines between them.
// Each block gets its own tint, grain and a darker lower-right edge so the relief reads from afar.
void DrawBlockCourses(Picture& p, int blockW, int blockH, int mortar, Rgb stone, Rgb mortarColour,
                      int tintRange, int grain, uint32_t seed) {
    for (int y = 0; y < p.Height; y++) {
        int course = y / blockH;
        int inY = y % blockH;
        int shift = (course % 2) * (blockW / 2);
        for (int x = 0; x < p.Width; x++) {
            int bx = x + shift;
            int block = (bx / blockW) % (p.Width / blockW);
            int inX = bx % blockW;
            if (inX < mortar || inY < mortar) {
                p.At(x, y) = Shade(mortarColour, Jitter(x, y, seed + 1, 6));
                continue;
            }
            int tint = Jitter(block, course, seed + 2, tintRange);
            Rgb c = Shade(stone, tint + Jitter(x, y, seed + 3, grain));
            if (inX == mortar || inY == mortar) c = Shade(c, 18);
            if (inX == blockW - 1 || inY == blockH - 1) c = Shade(c, -22);
            p.At(x, y) = c;
        }
    }
}

// Dark pits and chips scattered over a picture, a few pixels each.
void Weather(Picture& p, int count, int radius, int darken, uint32_t seed) {
    for (int i = 0; i < count; i++) {
        int cx = static_cast<int>(Hash(i, 1, seed) % static_cast<uint32_t>(p.Width));
        int cy = static_cast<int>(Hash(i, 2, seed) % static_cast<uint32_t>(p.Height));
        int r = 1 + static_cast<int>(Hash(i, 3, seed) % static_cast<uint32_t>(radius));
        for (int dy = -r; dy <= r; dy++)
            for (int dx = -r; dx <= r; dx++)
                if (dx * dx + dy * dy <= r * r) p.At(cx + dx, cy + dy) = Shade(p.At(cx + dx, cy + dy), -darken);
    }
}

Picture DrawCastle() {
    Picture p = MakePicture(128, 128, Rgb{0, 0, 0});
    DrawBlockCourses(p, 64, 32, 3, Rgb{128, 124, 116}, Rgb{58, 55, 52}, 16, 10, 11);
    Weather(p, 40, 2, 24, 12);
    return p;
}

Picture DrawOldRedBrick() {
    Picture p = MakePicture(128, 128, Rgb{0, 0, 0});
    DrawBlockCourses(p, 32, 16, 2, Rgb{150, 72, 50}, Rgb{170, 160, 140}, 20, 12, 21);
    Weather(p, 70, 1, 30, 22);
    return p;
}

// A darker, sootier brick in long courses and moss creeping into the lower joints.
Picture DrawOldDarkBrick() {
    Picture p = MakePicture(128, 128, Rgb{0, 0, 0});
    DrawBlockCourses(p, 64, 16, 2, Rgb{96, 70, 58}, Rgb{40, 36, 34}, 18, 9, 31);
    for (int y = 0; y < p.Height; y++)
        for (int x = 0; x < p.Width; x++) {
            int moss = static_cast<int>(Hash(x / 3, y / 3, 32) % 100);
            if (moss < y * 30 / p.Height) p.At(x, y) = Mix(p.At(x, y), Rgb{60, 96, 40}, 55);
        }
    Weather(p, 50, 2, 20, 33);
    return p;
}

// Square sandstone slabs laid in a grid, each a little tilted in tone, with hairline cracks.
Picture DrawPaving() {
    Picture p = MakePicture(128, 128, Rgb{0, 0, 0});
    const int slab = 32;
    for (int y = 0; y < p.Height; y++)
        for (int x = 0; x < p.Width; x++) {
            int sx = x / slab, sy = y / slab, ix = x % slab, iy = y % slab;
            if (ix < 2 || iy < 2) {
                p.At(x, y) = Shade(Rgb{70, 62, 50}, Jitter(x, y, 41, 5));
                continue;
            }
            int slope = (Jitter(sx, sy, 42, 10) * ix + Jitter(sx, sy, 43, 10) * iy) / slab;
            Rgb c = Shade(Rgb{178, 160, 124}, Jitter(sx, sy, 44, 14) + slope + Jitter(x, y, 45, 8));
            if (ix == 2 || iy == 2) c = Shade(c, 16);
            p.At(x, y) = c;
        }
    for (int s = 0; s < 16; s += 3) {
        int x = (s % 4) * slab + 4 + static_cast<int>(Hash(s, 0, 46) % 20);
        int y = (s / 4) * slab + 4;
        for (int step = 0; step < 24; step++) {
            p.At(x, y) = Shade(p.At(x, y), -50);
            y++;
            x += Jitter(s, step, 47, 1);
        }
    }
    return p;
}

// A bright arcade pattern: little invaders in four colours on a deep blue field with a star dust.
Picture DrawVideoGame() {
    static const char* const INVADER[8] = {
        "..X....X..",
        "...X..X...",
        "..XXXXXX..",
        ".XX.XX.XX.",
        "XXXXXXXXXX",
        "X.XXXXXX.X",
        "X.X....X.X",
        "...XX.XX..",
    };
    static const Rgb COLOURS[4] = {{255, 230, 0}, {0, 255, 120}, {0, 200, 255}, {255, 90, 40}};
    Picture p = MakePicture(64, 64, Rgb{16, 10, 80});
    for (int y = 0; y < 64; y++)
        for (int x = 0; x < 64; x++)
            if (Hash(x, y, 51) % 37 == 0) p.At(x, y) = Rgb{255, 255, 255};
    for (int row = 0; row < 4; row++)
        for (int col = 0; col < 4; col++) {
            Rgb c = COLOURS[(row + col) % 4];
            int ox = col * 16 + 3, oy = row * 16 + 4;
            for (int y = 0; y < 8; y++)
                for (int x = 0; x < 10; x++)
                    if (INVADER[y][x] == 'X') p.At(ox + x - 1, oy + y) = c;
        }
    return p;
}

// Green with a soft diagonal weave, so a turning cube shows which way it turns.
Picture DrawGreen() {
    Picture p = MakePicture(64, 64, Rgb{0, 0, 0});
    for (int y = 0; y < 64; y++)
        for (int x = 0; x < 64; x++) {
            int weave = ((x + y) / 8 + (x - y + 64) / 8) % 2 ? 24 : -24;
            int g = 170 + weave + Jitter(x, y, 61, 12);
            if (x < 2 || y < 2 || x > 61 || y > 61) g = 90;
            p.At(x, y) = Rgb{20 + g / 10, g, 30};
        }
    return p;
}

uint8_t ClampByte(int v) { return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); }

void PutLE(std::vector<uint8_t>& out, size_t at, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; i++) out[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

// 14-byte file header, 40-byte information header, then blue, green, red rows bottom row first,
// each padded to a multiple of 4 bytes. The scene's key colour (255, 0, 229) is nudged away.
std::vector<uint8_t> EncodeBmp(const Picture& p) {
    const uint32_t rowBytes = (static_cast<uint32_t>(p.Width) * 3 + 3) & ~3u;
    const uint32_t dataBytes = rowBytes * static_cast<uint32_t>(p.Height);
    std::vector<uint8_t> out(54 + dataBytes, 0);
    out[0] = 'B';
    out[1] = 'M';
    PutLE(out, 2, 54 + dataBytes, 4);
    PutLE(out, 10, 54, 4);
    PutLE(out, 14, 40, 4);
    PutLE(out, 18, static_cast<uint32_t>(p.Width), 4);
    PutLE(out, 22, static_cast<uint32_t>(p.Height), 4);
    PutLE(out, 26, 1, 2);
    PutLE(out, 28, 24, 2);
    PutLE(out, 34, dataBytes, 4);
    PutLE(out, 38, 2835, 4);
    PutLE(out, 42, 2835, 4);
    for (int row = 0; row < p.Height; row++) {
        const Rgb* src = &p.Pixels[static_cast<size_t>(p.Height - 1 - row) * p.Width];
        uint8_t* dst = &out[54 + row * rowBytes];
        for (int x = 0; x < p.Width; x++) {
            uint8_t r = ClampByte(src[x].R), g = ClampByte(src[x].G), b = ClampByte(src[x].B);
            if (r == 255 && g == 0 && b == 229) b = 228;
            dst[3 * x] = b;
            dst[3 * x + 1] = g;
            dst[3 * x + 2] = r;
        }
    }
    return out;
}

bool FileHolds(const std::string& path, const std::vector<uint8_t>& bytes) {
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) return false;
    std::vector<uint8_t> old(bytes.size() + 1);
    size_t got = fread(old.data(), 1, old.size(), f);
    fclose(f);
    return got == bytes.size() && std::equal(bytes.begin(), bytes.end(), old.begin());
}

bool WriteIfChanged(const std::string& path, const std::vector<uint8_t>& bytes) {
    if (FileHolds(path, bytes)) return true;
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    ok = fclose(f) == 0 && ok;
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: zul_make_pictures <folder>\n");
        return 2;
    }
    struct Job {
        const char* Name;
        Picture (*Draw)();
    };
    static const Job JOBS[] = {
        {"structure_castle.bmp", DrawCastle}, {"brickold2.bmp", DrawOldRedBrick},
        {"PAVENT.bmp", DrawPaving},           {"4_VIDEOGAME.bmp", DrawVideoGame},
        {"brickold3.bmp", DrawOldDarkBrick},  {"green.bmp", DrawGreen},
    };
    int result = 0;
    for (const Job& job : JOBS) {
        std::string path = std::string(argv[1]) + "/" + job.Name;
        if (!WriteIfChanged(path, EncodeBmp(job.Draw()))) {
            fprintf(stderr, "zul_make_pictures: cannot write %s\n", path.c_str());
            result = 1;
        }
    }
    return result;
}

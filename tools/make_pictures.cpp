// zul_make_pictures <folder>: draws the six scene pictures procedurally and writes them as
// 24-bit BMP files into the folder. zul_make_pictures --icon <folder>: draws the program's icon
// and writes it as zul-<size>.png for each size of ICON_PNG_SIZES and as zul.ico (16 to 256 px).
// Deterministic; a file whose bytes would not change is left alone.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "image_files.h"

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

// ---- The icon: a brick cube, seen from above a corner, on a dark blue tile ----
// Drawn in coordinates of 0 to 1 across the tile, y downward, so that one drawing serves every
// size; each pixel averages 8 x 8 samples, which keeps the small sizes smooth.

struct Colour {
    float R, G, B, A;  // A = 0 where nothing is drawn
};

struct Point {
    float X, Y;
};

// Where p lies on the parallelogram origin + s * along + t * down, as (s, t); both 0 to 1 inside.
Point FaceCoordinates(Point p, Point origin, Point along, Point down) {
    const float det = along.X * down.Y - along.Y * down.X;
    const float dx = p.X - origin.X, dy = p.Y - origin.Y;
    return Point{(dx * down.Y - dy * down.X) / det, (along.X * dy - along.Y * dx) / det};
}

bool Inside(Point st) { return st.X >= 0 && st.X <= 1 && st.Y >= 0 && st.Y <= 1; }

// Courses of red brick with light mortar, as on the default walls; light is the face's lighting.
Colour Brick(Point st, float light) {
    const int courses = 4;
    const float y = st.Y * courses;
    const int course = std::min(static_cast<int>(y), courses - 1);
    const float x = st.X * 2 + (course % 2) * 0.5f;
    const float inY = y - course, inX = x - std::floor(x);
    const bool mortar = inY < 0.14f || inX < 0.07f;
    const int brick = static_cast<int>(std::floor(x)) + course * 3;
    const float tint = static_cast<float>(Hash(brick, course, 71) % 21) / 100.0f - 0.1f;
    Colour c = mortar ? Colour{0.78f, 0.74f, 0.66f, 1} : Colour{0.66f + tint, 0.30f + tint / 2, 0.20f, 1};
    return Colour{c.R * light, c.G * light, c.B * light, 1};
}

// The cube's top: the sandstone slabs of the floors, in a 2 x 2 grid.
Colour Slabs(Point st) {
    const float x = st.X * 2, y = st.Y * 2;
    const float inX = x - std::floor(x), inY = y - std::floor(y);
    if (inX < 0.08f || inY < 0.08f) return Colour{0.42f, 0.37f, 0.30f, 1};
    const float tint = static_cast<float>(Hash(static_cast<int>(x), static_cast<int>(y), 72) % 13) / 100.0f;
    return Colour{0.80f + tint, 0.72f + tint, 0.54f + tint, 1};
}

// A rounded square tile, dark blue fading to near black downward, with a thin lighter rim.
Colour Tile(Point p) {
    const float radius = 0.18f, margin = 0.02f;
    const float cx = std::clamp(p.X, margin + radius, 1 - margin - radius);
    const float cy = std::clamp(p.Y, margin + radius, 1 - margin - radius);
    const float d = std::hypot(p.X - cx, p.Y - cy);
    if (d > radius) return Colour{0, 0, 0, 0};
    const float rim = d > radius - 0.025f ? 0.12f : 0;
    return Colour{0.10f + rim - p.Y * 0.06f, 0.14f + rim - p.Y * 0.08f, 0.30f + rim - p.Y * 0.18f, 1};
}

// The cube is a hexagon around its near corner: top, left and right faces; a small green turret
// cube hovers at the upper right, as the turrets' cubes do in the dungeon.
Colour IconSample(Point p) {
    const Point centre{0.47f, 0.56f};
    const float r = 0.36f, w = r * 0.866f;
    const Point top{centre.X, centre.Y - r}, left{centre.X - w, centre.Y - r / 2}, right{centre.X + w, centre.Y - r / 2};
    Point st = FaceCoordinates(p, top, Point{right.X - top.X, right.Y - top.Y}, Point{left.X - top.X, left.Y - top.Y});
    if (Inside(st)) return Slabs(st);
    st = FaceCoordinates(p, left, Point{centre.X - left.X, centre.Y - left.Y}, Point{0, r});
    if (Inside(st)) return Brick(st, 0.95f);
    st = FaceCoordinates(p, centre, Point{right.X - centre.X, right.Y - centre.Y}, Point{0, r});
    if (Inside(st)) return Brick(st, 0.62f);

    const Point small{0.80f, 0.22f};
    const float sr = 0.10f, sw = sr * 0.866f;
    const Point sTop{small.X, small.Y - sr}, sLeft{small.X - sw, small.Y - sr / 2}, sRight{small.X + sw, small.Y - sr / 2};
    if (Inside(FaceCoordinates(p, sTop, Point{sRight.X - sTop.X, sRight.Y - sTop.Y}, Point{sLeft.X - sTop.X, sLeft.Y - sTop.Y})))
        return Colour{0.45f, 0.95f, 0.40f, 1};
    if (Inside(FaceCoordinates(p, sLeft, Point{small.X - sLeft.X, small.Y - sLeft.Y}, Point{0, sr})))
        return Colour{0.22f, 0.72f, 0.22f, 1};
    if (Inside(FaceCoordinates(p, small, Point{sRight.X - small.X, sRight.Y - small.Y}, Point{0, sr})))
        return Colour{0.12f, 0.48f, 0.14f, 1};
    return Tile(p);
}

RgbaPicture DrawIcon(int size) {
    const int samples = 8;
    RgbaPicture picture{size, size, std::vector<uint8_t>(static_cast<size_t>(size) * size * 4)};
    for (int y = 0; y < size; y++)
        for (int x = 0; x < size; x++) {
            float r = 0, g = 0, b = 0, a = 0;  // summed with each sample weighted by its cover
            for (int sy = 0; sy < samples; sy++)
                for (int sx = 0; sx < samples; sx++) {
                    const Colour c = IconSample(Point{(x + (sx + 0.5f) / samples) / size, (y + (sy + 0.5f) / samples) / size});
                    r += c.R * c.A;
                    g += c.G * c.A;
                    b += c.B * c.A;
                    a += c.A;
                }
            uint8_t* px = &picture.Bytes[(static_cast<size_t>(y) * size + x) * 4];
            const float count = samples * samples;
            px[0] = a > 0 ? ClampByte(static_cast<int>(std::lround(r / a * 255))) : 0;
            px[1] = a > 0 ? ClampByte(static_cast<int>(std::lround(g / a * 255))) : 0;
            px[2] = a > 0 ? ClampByte(static_cast<int>(std::lround(b / a * 255))) : 0;
            px[3] = ClampByte(static_cast<int>(std::lround(a / count * 255)));
        }
    return picture;
}

// The sizes of the PNG files: the desktops' icon sizes, and 192 and 512 for the web app manifest.
const int ICON_PNG_SIZES[] = {16, 24, 32, 48, 64, 128, 192, 256, 512};
const int ICON_ICO_SIZES[] = {16, 24, 32, 48, 64, 128, 256};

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

int WriteIcons(const std::string& folder) {
    int result = 0;
    auto write = [&](const std::string& name, const std::vector<uint8_t>& bytes) {
        const std::string path = folder + "/" + name;
        if (WriteIfChanged(path, bytes)) return;
        fprintf(stderr, "zul_make_pictures: cannot write %s\n", path.c_str());
        result = 1;
    };
    for (int size : ICON_PNG_SIZES) write("zul-" + std::to_string(size) + ".png", EncodePng(DrawIcon(size)));
    std::vector<RgbaPicture> icoPictures;
    for (int size : ICON_ICO_SIZES) icoPictures.push_back(DrawIcon(size));
    write("zul.ico", EncodeIco(icoPictures));
    return result;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && strcmp(argv[1], "--icon") == 0) return WriteIcons(argv[2]);
    if (argc != 2) {
        fprintf(stderr, "usage: zul_make_pictures <folder> | zul_make_pictures --icon <folder>\n");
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

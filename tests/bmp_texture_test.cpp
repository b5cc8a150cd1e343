// The BMP loader against small files made here, and against files that ImageMagick writes.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "assets/bmp_texture.h"
#include "core/app_state.h"
#include "core/zul_defs.h"
#include "support/gl_window.h"
#include "support/scripted_input.h"

namespace {

// Builds small BMP files in a temporary folder, loads them into one texture slot and compares the
// stored pixels with a computed pattern. A BmpLayout describes a file, MakeBmp turns it into
// bytes, and PatternBlock gives the block that a correct load must leave. The slot holds a
// sentinel picture beforehand, so a refused load can be told from one that changed something. App
// and Scripted are global, which is why tests with several loads run SetUp again between cases.
typedef std::vector<uint8_t> Bytes;

// Owns one directory for the life of a fixture object. GoogleTest builds a new fixture for each
// test, so files do not carry over between tests.
struct TempFolder {
    std::string Path;
    TempFolder() {
        // mkdtemp writes the chosen name over the X characters, so this must be a writable array
        // and not a pointer to a literal.
        char name[] = "/tmp/zul_bmp_XXXXXX";
        Path = mkdtemp(name);
    }
    ~TempFolder() { std::system(("rm -rf '" + Path + "'").c_str()); }
    std::string File(const std::string& name) const { return Path + "/" + name; }
};

bool WriteFile(const std::string& path, const Bytes& bytes) {
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) return false;
    // An empty vector may have a null data pointer, so fwrite is skipped; the file still exists
    // with length 0.
    bool ok = bytes.empty() || fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose stands first so that the file is closed even after a short write. It also reports
    // buffered data that could not be flushed.
    return fclose(f) == 0 && ok;
}

bool FileExists(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

// The picture every fixture carries: pixel (x, y), y counted from the bottom row.
void PatternPixel(int x, int y, uint8_t rgb[3]) {
    // Red depends on x alone, green on y alone and blue on both, so swapped channels, flipped rows
    // or shifted columns all show. Values wrap at 256: blue at (20, 12) is 140 + 156 = 296, stored
    // as 40.
    rgb[0] = static_cast<uint8_t>(10 + x * 12);
    rgb[1] = static_cast<uint8_t>(20 + y * 19);
    rgb[2] = static_cast<uint8_t>(x * 7 + y * 13);
}

// The layout expected in a texture slot: red, green, blue, bottom row first, with no row padding.
// A 3 x 5 picture takes 45 bytes here but 60 in the file, where each 9-byte row is padded to 12.
Bytes PatternBlock(int width, int height) {
    Bytes block;
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) {
            uint8_t rgb[3];
            PatternPixel(x, y, rgb);
            block.insert(block.end(), rgb, rgb + 3);
        }
    return block;
}

// Overwrites n bytes in place, lowest byte first, and does not grow the vector, so at + n must lie
// within it. 1078 (0x436) in four bytes becomes 36 04 00 00.
void PutLE(Bytes& b, size_t at, uint32_t v, int n) {
    for (int i = 0; i < n; i++) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// The header fields and the amount of data written are set separately, so a header can promise
// more than the file holds. The defaults give a valid file of 54 + 2 * 12 = 78 bytes.
struct BmpLayout {
    uint32_t Width = 4, Height = 2;  // as written into the header
    int BitsPerPixel = 24;
    uint32_t InfoHeaderBytes = 40;
    int64_t DataOffset = -1;  // -1: right after the headers
    int RowsWritten = -1;     // pattern rows stored; -1: Height
    int ExtraBytes = 0;       // appended after the pixel data
    int CutBytes = 0;         // removed from the end of the file
    bool PadLastRow = true;
};

// A bottom-up BMP file with rows padded to 4 bytes, holding the pattern in blue, green, red.
Bytes MakeBmp(const BmpLayout& s) {
    // The file header is 14 bytes, so the usual 40-byte info header puts the pixels at 54.
    const uint32_t headers = 14 + s.InfoHeaderBytes;
    const uint32_t offset = s.DataOffset < 0 ? headers : static_cast<uint32_t>(s.DataOffset);
    const int rows = s.RowsWritten < 0 ? static_cast<int>(s.Height) : s.RowsWritten;
    // Above 64 the width goes into the header only and no pixel bytes are made; a width of
    // 0x7FFFFFFF would otherwise need gigabytes.
    const int width = s.Width <= 64 ? static_cast<int>(s.Width) : 0;
    // Rounds up to a multiple of 4: width 5 gives 15 bytes stored as 16, while width 4 gives 12
    // and needs no padding.
    const int rowBytes = width * 3, stored = (rowBytes + 3) / 4 * 4;
    // Fields not set below stay zero, among them the compression field, where zero means
    // uncompressed.
    Bytes b(headers, 0);
    b[0] = 'B';
    b[1] = 'M';
    PutLE(b, 10, offset, 4);
    PutLE(b, 14, s.InfoHeaderBytes, 4);
    PutLE(b, 18, s.Width, 4);
    // Readers take the height as signed, so 0xFFFFFFFE means -2, which marks a top-down picture.
    PutLE(b, 22, s.Height, 4);
    PutLE(b, 26, 1, 2);
    PutLE(b, 28, static_cast<uint32_t>(s.BitsPerPixel), 2);
    // Taking the larger value keeps the headers whole when the stated offset points inside them:
    // offset 0 leaves 54 bytes, and the pixels still follow the headers.
    b.resize(std::max(offset, headers), 0xEE);  // a gap after the headers, as a colour table would leave
    for (int y = 0; y < rows; y++) {
        for (int x = 0; x < width; x++) {
            uint8_t rgb[3];
            PatternPixel(x, y, rgb);
            b.insert(b.end(), {rgb[2], rgb[1], rgb[0]});
        }
        // The padding is not zero, so a loader that took it for pixels would fail the comparison.
        // Without PadLastRow the file ends at the last pixel byte.
        if (y + 1 < rows || s.PadLastRow) b.insert(b.end(), stored - rowBytes, 0xAB);
    }
    b.insert(b.end(), s.ExtraBytes, 0x5A);
    b.resize(b.size() - s.CutBytes);
    // The size is written last, when the extra and cut bytes are already counted.
    PutLE(b, 2, static_cast<uint32_t>(b.size()), 4);
    return b;
}

// Keeps slot 7 loaded with a known picture, so a refused load can be seen to leave it alone.
class BmpLoader : public ::testing::Test {
protected:
    static constexpr int SLOT = 7;
    TempFolder Folder;
    void SetUp() override {
        ResetAppForTest();
        // No case below uses 8 x 8, so even a refused load that changed only the slot's dimensions
        // would be noticed.
        BmpLayout sentinel;
        sentinel.Width = 8;
        sentinel.Height = 8;
        ASSERT_TRUE(WriteFile(Folder.File("sentinel.bmp"), MakeBmp(sentinel)));
        ASSERT_TRUE(LoadBitmapTexture(Folder.File("sentinel.bmp").c_str(), SLOT));
    }
    void ExpectSentinel(const std::string& what) {
        const TextureSlot& slot = App.TextureTable[SLOT];
        // A failed ASSERT leaves only this helper, before the null pointer is read; the calling
        // test goes on.
        ASSERT_NE(slot.Pixels, nullptr) << what;
        EXPECT_EQ(slot.Width, 8) << what;
        EXPECT_EQ(slot.Height, 8) << what;
        EXPECT_EQ(slot.BytesPerPixel, 3) << what;
        EXPECT_EQ(Bytes(slot.Pixels, slot.Pixels + 8 * 8 * 3), PatternBlock(8, 8)) << what;
    }
    void ExpectPattern(int width, int height, const std::string& what) {
        const TextureSlot& slot = App.TextureTable[SLOT];
        ASSERT_NE(slot.Pixels, nullptr) << what;
        // The dimensions are asserted before the pixels are compared, because the comparison reads
        // width * height * 3 bytes and would overrun a smaller picture.
        ASSERT_EQ(slot.Width, width) << what;
        ASSERT_EQ(slot.Height, height) << what;
        EXPECT_EQ(slot.BytesPerPixel, 3) << what;
        EXPECT_EQ(Bytes(slot.Pixels, slot.Pixels + width * height * 3), PatternBlock(width, height)) << what;
    }
};

TEST_F(BmpLoader, LoadsOrRefusesEachFixture) {
    struct Case {
        const char* Name;
        BmpLayout Layout;
        bool Loads;
    };
    // Each row of the table states only how it differs from the valid default layout.
    auto layout = [](auto change) {
        BmpLayout s;
        change(s);
        return s;
    };
    // Sizes decide several cases. "One pixel byte short" is 77 bytes instead of 78, and at width 4
    // no padding hides the loss. 16384 x 16384 needs 805306368 bytes, which fits in 32 bits, so
    // the missing data is what must be noticed. 0x10000 x 0x10000 x 3 is a multiple of 2^32, so a
    // 32-bit product would come out as 0 and seem to fit any file.
    const Case cases[] = {
        {"plain 4x2", layout([](BmpLayout&) {}), true},
        {"width 1", layout([](BmpLayout& s) { s.Width = 1; s.Height = 3; }), true},
        {"width 3", layout([](BmpLayout& s) { s.Width = 3; s.Height = 5; }), true},
        {"width 5", layout([](BmpLayout& s) { s.Width = 5; s.Height = 4; }), true},
        {"width 6, last row unpadded", layout([](BmpLayout& s) { s.Width = 6; s.Height = 3; s.PadLastRow = false; }), true},
        {"108-byte info header", layout([](BmpLayout& s) { s.InfoHeaderBytes = 108; s.Width = 5; }), true},
        {"124-byte info header", layout([](BmpLayout& s) { s.InfoHeaderBytes = 124; s.Width = 7; }), true},
        {"gap before the pixels", layout([](BmpLayout& s) { s.DataOffset = 54 + 1024; }), true},
        {"offset inside the headers", layout([](BmpLayout& s) { s.DataOffset = 0; }), true},
        {"extra bytes after the pixels", layout([](BmpLayout& s) { s.ExtraBytes = 1000; }), true},
        {"8 bits per pixel", layout([](BmpLayout& s) { s.BitsPerPixel = 8; }), false},
        {"32 bits per pixel", layout([](BmpLayout& s) { s.BitsPerPixel = 32; }), false},
        {"one pixel byte short", layout([](BmpLayout& s) { s.CutBytes = 1; s.PadLastRow = false; }), false},
        {"a row short", layout([](BmpLayout& s) { s.RowsWritten = 1; }), false},
        {"header only", layout([](BmpLayout& s) { s.RowsWritten = 0; }), false},
        {"53 header bytes", layout([](BmpLayout& s) { s.RowsWritten = 0; s.CutBytes = 1; }), false},
        {"offset past the end", layout([](BmpLayout& s) { s.DataOffset = 100000; s.RowsWritten = 0; }), false},
        {"width 0", layout([](BmpLayout& s) { s.Width = 0; }), false},
        {"height 0", layout([](BmpLayout& s) { s.Height = 0; }), false},
        {"top-down (negative height)", layout([](BmpLayout& s) { s.Height = 0xFFFFFFFE; s.RowsWritten = 2; }), false},
        {"negative width", layout([](BmpLayout& s) { s.Width = 0xFFFFFFFC; }), false},
        {"width 16385", layout([](BmpLayout& s) { s.Width = 16385; s.Height = 1; }), false},
        {"16384 x 16384, no data", layout([](BmpLayout& s) { s.Width = 16384; s.Height = 16384; }), false},
        {"byte count overflowing 32 bits", layout([](BmpLayout& s) { s.Width = 0x10000; s.Height = 0x10000; }), false},
        {"width 0x7FFFFFFF", layout([](BmpLayout& s) { s.Width = 0x7FFFFFFF; s.Height = 1; }), false},
    };
    for (const Case& c : cases) {
        // GoogleTest runs SetUp once per test, not per case; without this call a refused case
        // after a successful one would find the earlier picture instead of the sentinel.
        SetUp();
        const std::string path = Folder.File("case.bmp");
        ASSERT_TRUE(WriteFile(path, MakeBmp(c.Layout)));
        EXPECT_EQ(LoadBitmapTexture(path.c_str(), SLOT), c.Loads) << c.Name;
        if (c.Loads)
            ExpectPattern(static_cast<int>(c.Layout.Width), static_cast<int>(c.Layout.Height), c.Name);
        else
            ExpectSentinel(c.Name);
    }
}

TEST_F(BmpLoader, SwapsBlueAndRedOfEveryPixel) {
    BmpLayout s;
    s.Width = 2;
    s.Height = 1;
    // MakeBmp then gives the headers alone, and the pixels are appended by hand.
    s.RowsWritten = 0;
    Bytes file = MakeBmp(s);
    // Two pixels in blue, green, red order, then two bytes that pad the row from 6 to 8. The size
    // field still says 54 although the file now has 62 bytes.
    file.insert(file.end(), {1, 2, 3, 4, 5, 6, 0, 0});
    ASSERT_TRUE(WriteFile(Folder.File("swap.bmp"), file));
    ASSERT_TRUE(LoadBitmapTexture(Folder.File("swap.bmp").c_str(), SLOT));
    const uint8_t* p = App.TextureTable[SLOT].Pixels;
    EXPECT_EQ(Bytes(p, p + 6), (Bytes{3, 2, 1, 6, 5, 4}));
}

TEST_F(BmpLoader, RandomDamageNeverBreaksTheLoader) {
    // Every byte of the headers and the start of the pixels is set to values that matter to the
    // loader in turn; the file must then either load a consistent picture or leave the slot alone.
    BmpLayout s;
    s.Width = 5;
    s.Height = 3;
    s.InfoHeaderBytes = 108;
    const Bytes good = MakeBmp(s);
    const std::string path = Folder.File("damaged.bmp");
    const uint8_t values[] = {0x00, 0x01, 0x18, 0x20, 0x36, 0x40, 0x7F, 0x80, 0xFF};
    // The headers take 14 + 108 = 122 bytes, so the last 18 positions cover the first stored row
    // of 16 bytes and two bytes of the second.
    for (size_t at = 0; at < 140; at++)
        for (uint8_t v : values) {
            // Starting from the good file each time keeps the damage to one byte, so a failure
            // points to a single position and value.
            Bytes damaged = good;
            damaged[at] = v;
            ASSERT_TRUE(WriteFile(path, damaged));
            if (LoadBitmapTexture(path.c_str(), SLOT)) {
                const TextureSlot& slot = App.TextureTable[SLOT];
                ASSERT_NE(slot.Pixels, nullptr);
                ASSERT_GT(slot.Width, 0);
                ASSERT_GT(slot.Height, 0);
                // Reading the whole block must stay inside it (AddressSanitizer watches).
                unsigned sum = 0;
                for (int i = 0; i < slot.Width * slot.Height * 3; i++) sum += slot.Pixels[i];
                (void)sum;
                // A successful load replaced the sentinel, which the next refused file will be
                // checked against. After a refusal it is still in place and needs no reload.
                SetUp();
            } else {
                ExpectSentinel("byte " + std::to_string(at) + " = " + std::to_string(v));
            }
        }
}

TEST_F(BmpLoader, AMissingFileIsNotCreated) {
    const std::string path = Folder.File("missing.bmp");
    EXPECT_FALSE(LoadBitmapTexture(path.c_str(), SLOT));
    // Opening the file in a mode that creates it would leave an empty file behind.
    EXPECT_FALSE(FileExists(path));
    ExpectSentinel("missing file");
}

TEST_F(BmpLoader, AReadOnlyFileLoads) {
    const std::string path = Folder.File("readonly.bmp");
    ASSERT_TRUE(WriteFile(path, MakeBmp(BmpLayout{})));
    // With no write permission for anyone, a loader that asked for write access would be refused.
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    // mkdtemp makes the folder accessible to its owner only, and the other user needs search
    // permission to reach the file.
    ASSERT_EQ(chmod(Folder.Path.c_str(), 0755), 0);
    // Root may open any file for writing; the load then runs as an ordinary user.
    const bool root = geteuid() == 0;
    if (root) {
        // Only the effective user changes; the real user stays root, which lets the process switch
        // back below.
        ASSERT_EQ(seteuid(65534), 0);
    }
    // The result is kept and checked later, so root is restored whether or not the load worked,
    // before anything else can end the test.
    const bool loaded = LoadBitmapTexture(path.c_str(), SLOT);
    if (root) {
        ASSERT_EQ(seteuid(0), 0);
    }
    EXPECT_TRUE(loaded);
    ExpectPattern(4, 2, "read-only file");
}

TEST_F(BmpLoader, LoadsWhatImageMagickWrites) {
    if (std::system("convert -version >/dev/null 2>&1") != 0) GTEST_SKIP() << "ImageMagick's convert is not installed";
    // 21 x 13 pixels, all of different colours, so convert keeps 24 bits instead of a palette.
    const int width = 21, height = 13;
    // The binary PPM header: magic, width, height and largest sample value, with one newline
    // before the raw bytes.
    std::string ppm = "P6 " + std::to_string(width) + " " + std::to_string(height) + " 255\n";
    for (int row = height - 1; row >= 0; row--)  // PPM stores the top row first
        for (int x = 0; x < width; x++) {
            uint8_t rgb[3];
            PatternPixel(x, row, rgb);
            ppm.append(reinterpret_cast<char*>(rgb), 3);
        }
    ASSERT_TRUE(WriteFile(Folder.File("pattern.ppm"), Bytes(ppm.begin(), ppm.end())));
    // The plain name leaves the BMP variant to ImageMagick, while the bmp3: prefix asks for the
    // version 3 header.
    for (const char* format : {"", "bmp3:"}) {
        // Both conversions hold the same picture, so without a fresh sentinel the second check
        // could pass on what the first one loaded.
        SetUp();
        const std::string out = Folder.File(std::string("magick") + (*format ? "3" : "") + ".bmp");
        const std::string command = "convert '" + Folder.File("pattern.ppm") + "' '" + format + out + "'";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        EXPECT_TRUE(LoadBitmapTexture(out.c_str(), SLOT)) << format;
        ExpectPattern(width, height, std::string("convert to ") + format + "bmp");
    }
}

// Each refusal is named with the file and the reason, and leaves the slot alone. A FIFO that
// nobody writes to is refused without waiting for a writer.
TEST_F(BmpLoader, NamesEachRefusedFileAndWhy) {
    struct Case {
        const char* Name;
        // Puts the object to be refused at path, or leaves nothing there for the missing file.
        std::function<void(const std::string& path)> Make;
        const char* Reason;
    };
    auto bmp = [](auto change) {
        // The change is captured by value because the maker runs later, when the argument it came
        // from is gone.
        return [change](const std::string& path) {
            BmpLayout s;
            change(s);
            WriteFile(path, MakeBmp(s));
        };
    };
    const Case cases[] = {
        {"missing", [](const std::string&) {}, "no such file"},
        {"FIFO", [](const std::string& path) { mkfifo(path.c_str(), 0644); }, "not a regular file"},
        {"folder", [](const std::string& path) { mkdir(path.c_str(), 0755); }, "not a regular file"},
        {"empty", [](const std::string& path) { WriteFile(path, Bytes()); }, "shorter than a BMP header"},
        {"not BM",
         [](const std::string& path) {
             Bytes file = MakeBmp(BmpLayout{});
             file[1] = 'A';
             WriteFile(path, file);
         },
         "not a BMP file"},
        {"8 bits", bmp([](BmpLayout& s) { s.BitsPerPixel = 8; }), "not 24 bits per pixel"},
        {"width 0", bmp([](BmpLayout& s) { s.Width = 0; }), "width or height out of range"},
        {"a row short", bmp([](BmpLayout& s) { s.RowsWritten = 1; }), "pixel data cut short"},
    };
    for (const Case& c : cases) {
        SetUp();
        // Each case gets its own name: the FIFO and the folder stay in place, and a later case
        // could not write an ordinary file over them.
        const std::string path = Folder.File(std::string("refused ") + c.Name);
        c.Make(path);
        EXPECT_FALSE(LoadBitmapTexture(path.c_str(), SLOT)) << c.Name;
        ExpectSentinel(c.Name);
        // The whole list is compared, so a second report for the same file fails the case, and so
        // does an entry left from the case before.
        EXPECT_EQ(Scripted.Problems, std::vector<std::string>{"cannot load " + path + ": " + c.Reason}) << c.Name;
    }
}

TEST_F(BmpLoader, ReloadingASlotReplacesItsPicture) {
    BmpLayout s;
    // 3 x 1 is smaller than the sentinel in both directions, so a width or height left from the
    // old picture would show.
    s.Width = 3;
    s.Height = 1;
    ASSERT_TRUE(WriteFile(Folder.File("small.bmp"), MakeBmp(s)));
    ASSERT_TRUE(LoadBitmapTexture(Folder.File("small.bmp").c_str(), SLOT));
    ExpectPattern(3, 1, "reloaded slot");
}

}  // namespace

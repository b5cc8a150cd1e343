// The font data and the text routines: every drawn frame is compared whole against pixels placed
// straight from the font tables, over a background that no routine would write.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/app_state.h"
#include "core/zul_defs.h"
#include "support/gl_window.h"
#include "text/fonts.h"
#include "text/text.h"

// ---- Font data ----

// LargeFont rows 1 to 12, most significant bit column 0, for codes 33..126 (the space is blank).
static const char* const LARGE_HEX[] = {
    "00 30 78 78 78 30 30 00 30 30 00 00", "00 CC CC CC 48 00 00 00 00 00 00 00",
    "00 6C 6C FE 6C 6C 6C FE 6C 6C 00 00", "30 30 7C C0 C0 78 0C 0C F8 30 30 00",
    "00 00 00 C4 CC 18 30 60 CC 8C 00 00", "00 70 D8 D8 70 FA DE CC DC 76 00 00",
    "00 60 60 60 C0 00 00 00 00 00 00 00", "00 18 30 60 C0 C0 C0 60 30 18 00 00",
    "00 C0 60 30 18 18 18 30 60 C0 00 00", "00 00 00 66 3C FF 3C 66 00 00 00 00",
    "00 00 00 30 30 FC 30 30 00 00 00 00", "00 00 00 00 00 00 00 00 70 70 C0 00",
    "00 00 00 00 00 FE 00 00 00 00 00 00", "00 00 00 00 00 00 00 00 38 38 00 00",
    "00 01 03 06 0C 18 30 60 C0 80 00 00", "00 7C C6 CE DE D6 F6 E6 C6 7C 00 00",
    "00 10 30 F0 30 30 30 30 30 FC 00 00", "00 78 CC CC 0C 18 30 60 CC FC 00 00",
    "00 78 CC 0C 0C 38 0C 0C CC 78 00 00", "00 0C 1C 3C 6C CC FE 0C 0C 1E 00 00",
    "00 FC C0 C0 C0 F8 0C 0C CC 78 00 00", "00 38 60 C0 C0 F8 CC CC CC 78 00 00",
    "00 FE C6 C6 06 0C 18 30 30 30 00 00", "00 78 CC CC CC 78 DC CC CC 78 00 00",
    "00 78 CC CC CC 7C 18 18 30 70 00 00", "00 00 00 E0 E0 00 00 E0 E0 00 00 00",
    "00 00 00 E0 E0 00 00 E0 E0 60 C0 00", "00 0C 18 30 60 C0 60 30 18 0C 00 00",
    "00 00 00 00 FC 00 FC 00 00 00 00 00", "00 C0 60 30 18 0C 18 30 60 C0 00 00",
    "00 78 CC 0C 18 30 30 00 30 30 00 00", "00 00 7C C6 C6 DE DE C0 C0 7C 00 00",
    "00 30 78 CC CC CC FC CC CC CC 00 00", "00 FC 66 66 66 7C 66 66 66 FC 00 00",
    "00 3C 66 C6 C0 C0 C0 C6 66 3C 00 00", "00 F8 6C 66 66 66 66 66 6C F8 00 00",
    "00 FE 62 60 64 7C 64 60 62 FE 00 00", "00 FE 66 62 64 7C 64 60 60 F0 00 00",
    "00 3C 66 C6 C0 C0 CE C6 66 3E 00 00", "00 CC CC CC CC FC CC CC CC CC 00 00",
    "00 78 30 30 30 30 30 30 30 78 00 00", "00 1E 0C 0C 0C 0C CC CC 4C 78 00 00",
    "00 E6 66 6C 6C 78 6C 6C 66 E6 00 00", "00 F0 60 60 60 60 62 66 66 FE 00 00",
    "00 C6 EE FE FE D6 C6 C6 C6 C6 00 00", "00 C6 C6 E6 F6 FE DE CE C6 C6 00 00",
    "00 38 6C C6 C6 C6 C6 C6 6C 38 00 00", "00 FC 66 66 66 7C 60 60 60 F0 00 00",
    "00 38 6C C6 C6 C6 CE DE 7C 0C 1E 00", "00 F8 66 66 66 7C 6C 66 66 E6 00 00",
    "00 78 CC CC C0 70 18 CC CC 78 00 00", "00 FC B4 30 30 30 30 30 30 78 00 00",
    "00 CC CC CC CC CC CC CC CC 78 00 00", "00 CC CC CC CC CC CC CC 78 30 00 00",
    "00 C6 C6 C6 C6 D6 D6 6C 6C 6C 00 00", "00 CC CC CC 78 30 78 CC CC CC 00 00",
    "00 CC CC CC 4C 78 30 30 30 78 00 00", "00 FE CE 98 18 30 60 62 C6 FE 00 00",
    "3C 30 30 30 30 30 30 30 30 3C 00 00", "00 80 C0 60 30 18 0C 06 03 01 00 00",
    "78 18 18 18 18 18 18 18 18 78 00 00", "10 38 6C C6 00 00 00 00 00 00 00 00",
    "00 00 00 00 00 00 00 00 00 00 FF 00", "00 C0 C0 60 00 00 00 00 00 00 00 00",
    "00 00 00 00 78 0C 7C CC CC 76 00 00", "E0 60 60 60 7C 66 66 66 66 DC 00 00",
    "00 00 00 00 78 CC C0 C0 CC 78 00 00", "1C 0C 0C 0C 7C CC CC CC CC 76 00 00",
    "00 00 00 00 78 CC FC C0 CC 78 00 00", "00 38 6C 60 60 F8 60 60 60 F0 00 00",
    "00 00 00 00 76 CC CC CC 7C 0C CC 78", "00 E0 60 60 6C 76 66 66 66 E6 00 00",
    "00 30 30 00 F0 30 30 30 30 FC 00 00", "00 0C 0C 00 3C 0C 0C 0C 0C CC CC 78",
    "00 E0 60 60 66 6C 78 6C 66 E6 00 00", "00 F0 30 30 30 30 30 30 30 FC 00 00",
    "00 00 00 00 FC D6 D6 D6 D6 C6 00 00", "00 00 00 00 F8 CC CC CC CC CC 00 00",
    "00 00 00 00 38 C6 C6 C6 C6 38 00 00", "00 00 00 00 DC 66 66 66 66 7C 60 F0",
    "00 00 00 00 76 CC CC CC CC 7C 0C 1E", "00 00 00 00 EC 6E 76 60 60 F0 00 00",
    "00 00 00 00 78 CC 60 18 CC 78 00 00", "00 20 60 FC 60 60 60 60 6C 38 00 00",
    "00 00 00 00 CC CC CC CC CC 76 00 00", "00 00 00 00 CC CC CC CC 78 30 00 00",
    "00 00 00 00 C6 C6 D6 D6 6C 6C 00 00", "00 00 00 00 C6 6C 38 38 6C C6 00 00",
    "00 00 00 00 66 66 66 66 3C 0C 18 F0", "00 00 00 00 FC 8C 18 60 C4 FC 00 00",
    "00 1C 30 30 60 C0 60 30 30 1C 00 00", "00 C0 C0 C0 C0 00 C0 C0 C0 C0 00 00",
    "00 E0 30 30 18 0C 18 30 30 E0 00 00", "73 DA CE 00 00 00 00 00 00 00 00 00",
};

// Glyph row r of a small or large glyph as a byte, column 0 in the most significant bit.
static int RowBits(const char* glyph, int rowLength, int r) {
    int bits = 0;
    // Each step shifts the earlier columns left, so column 0 ends in bit 7: the cells 00110000
    // give 0x30. Whatever is not '0' counts as ink.
    for (int c = 0; c < 8; c++) bits = bits << 1 | (glyph[r * rowLength + c] != '0' ? 1 : 0);
    return bits;
}

// Starts at row 1, because row 0 is blank in a large glyph and holds the width header in a small
// one. The result has the form of the LARGE_HEX strings, so a mismatch can be read row by row.
static std::string HexRows(const char* glyph, int rowLength, int lastRow) {
    std::string out;
    char hex[4];
    for (int r = 1; r <= lastRow; r++) {
        // Two digits with a leading zero keep every row the same length, so 0x0C is written 0C as
        // in the table.
        snprintf(hex, sizeof hex, "%02X", RowBits(glyph, rowLength, r));
        out += (r > 1 ? " " : "") + std::string(hex);
    }
    return out;
}

static bool OnlyZerosAndOnes(const char* text) { return strspn(text, "01") == strlen(text); }

// A large glyph is one string of 13 rows of 10 cells, 130 in all. Row 0 and the last two columns
// of each row are blank, and the 8 by 12 cells left are compared with LARGE_HEX.
TEST(Fonts, LargeFontHoldsTheTableBitmaps) {
    for (int code = 0; code < FONT_CODES; code++) {
        const char* glyph = LargeFont[code];
        if (code < 32 || code > 126) {
            // The address is compared, not the content: NoGlyph is the mark by which a missing
            // glyph is recognised, so a blank bitmap in its place would not do.
            EXPECT_EQ(glyph, NoGlyph) << code;
            continue;
        }
        // This one is an ASSERT because the checks below read at fixed offsets up to 130 and would
        // run past a shorter string.
        ASSERT_EQ(strlen(glyph), 130u) << code;
        EXPECT_TRUE(OnlyZerosAndOnes(glyph)) << code;
        EXPECT_EQ(std::string(glyph, 10), "0000000000") << code;
        // Row r begins at r * 10, so its last two cells are at r * 10 + 8: for row 2, characters
        // 28 and 29.
        for (int r = 1; r <= 12; r++) EXPECT_EQ(std::string(glyph + r * 10 + 8, 2), "00") << code << " row " << r;
        // The table begins at code 33, so 'A' (65) is entry 32; the space has no entry and is
        // given here as twelve blank rows.
        const std::string expected = code == 32 ? "00 00 00 00 00 00 00 00 00 00 00 00" : LARGE_HEX[code - 33];
        EXPECT_EQ(HexRows(glyph, 10, 12), expected) << "code " << code;
    }
}

// Both small fonts lack the backquote (96). SmallFont ends at 'z' (122), while the condensed font
// goes on through the braces and bar to 125; neither has the tilde.
static bool HasSmallGlyph(const char* const* font, int code) {
    const bool condensed = font == SmallCondensedFont;
    if (code < 32 || code == 96 || code > (condensed ? 125 : 122)) return false;
    return true;
}

// Small glyphs have rows of 8 cells. Row 0 is a header, a width digit followed by 8000000, and the
// bitmap begins at row 1.
TEST(Fonts, SmallGlyphsHaveWidthHeaderAndElevenRows) {
    for (const char* const* font : {SmallFont, SmallCondensedFont}) {
        for (int code = 0; code < FONT_CODES; code++) {
            const char* glyph = font[code];
            if (!HasSmallGlyph(font, code)) {
                EXPECT_EQ(glyph, NoGlyph) << code;
                continue;
            }
            ASSERT_NE(glyph, NoGlyph) << code;
            // Eleven rows make 88 characters; the space has one row fewer, 80, which is why the
            // row loop below stops earlier for it.
            ASSERT_EQ(strlen(glyph), code == ' ' ? 80u : 88u) << code;
            ASSERT_TRUE(glyph[0] >= '1' && glyph[0] <= '7') << code;
            EXPECT_EQ(std::string(glyph + 1, 7), "8000000") << code;
            EXPECT_TRUE(OnlyZerosAndOnes(glyph + 8)) << code;
            const int width = glyph[0] - '0';
            for (int r = 1; r < (code == ' ' ? 10 : 11); r++) {
                const int bits = RowBits(glyph, 8, r);
                // Shifting 0xFF right by the width leaves the columns past the glyph: width 3
                // gives 0x1F, columns 3 to 7, and none of these may hold ink.
                EXPECT_EQ(bits & (0xFF >> width), 0) << "code " << code << " ink past its width in row " << r;
                // Rows 1 and 10 stay blank, so small ink lies within rows 2 to 9 and a layout that
                // stops at row 9 loses none.
                if (r == 1 || r == 10) {
                    EXPECT_EQ(bits, 0) << "code " << code << " row " << r;
                }
            }
        }
    }
}

// Reads the digit at the head of the glyph. The character must be ASCII and have a glyph in this
// font, which the callers check first or take from a fixed list.
static int SmallWidth(const char* const* font, char character) { return font[static_cast<int>(character)][0] - '0'; }

TEST(Fonts, SmallWidthDigitsFollowTheWidthTables) {
    const struct {
        int width;
        const char* characters;
    } smallWidths[] = {
        {1, ":il"}, {2, " !'(),;=[\\]fjr"}, {4, "&/JNOQRZa"}, {5, "#*MWXmw"}, {7, "@"},
    };
    for (int code = 32; code < 127; code++) {
        if (!HasSmallGlyph(SmallFont, code)) continue;
        // Characters that no list names are 3 wide. The lists do not overlap, so their order has
        // no effect.
        int expected = 3;
        for (const auto& w : smallWidths) {
            if (strchr(w.characters, code)) expected = w.width;
        }
        EXPECT_EQ(SmallWidth(SmallFont, static_cast<char>(code)), expected) << static_cast<char>(code);
    }
    for (int code = 32; code < 127; code++) {
        if (!HasSmallGlyph(SmallCondensedFont, code)) continue;
        // The condensed font has only three widths: '@' is 7 wide and 'm' 5 in SmallFont, but both
        // are 3 here.
        const int expected = strchr("JNOQRZ", code) ? 4 : strchr("MWX", code) ? 5 : 3;
        EXPECT_EQ(SmallWidth(SmallCondensedFont, static_cast<char>(code)), expected) << static_cast<char>(code);
    }
}

// The other small-font tests check shape rules only; these samples pin actual bitmaps. The rows 40
// A0 E0 A0 A0 of 'A' are one cell in column 1, two legs, a full bar and two legs again.
TEST(Fonts, SampleGlyphsAreExact) {
    const struct {
        const char* const* font;
        char character;
        int width;
        const char* rows;
    } samples[] = {
        {SmallFont, 'A', 3, "00 00 40 A0 E0 A0 A0 00 00"},
        {SmallFont, 'g', 3, "00 00 00 00 40 A0 60 20 40"},
        {SmallFont, 'M', 5, "00 00 50 F8 A8 A8 A8 00 00"},
        {SmallFont, '@', 7, "00 00 38 44 9A AA 94 40 38"},
        {SmallCondensedFont, 'a', 3, "00 00 00 00 60 A0 E0 00 00"},
        {SmallCondensedFont, '{', 3, "00 00 60 40 80 40 60 00 00"},
    };
    for (const auto& s : samples) {
        const char* glyph = s.font[static_cast<int>(s.character)];
        EXPECT_EQ(glyph[0] - '0', s.width) << s.character;
        // Nine rows are enough, since row 10 is blank in every small glyph that has one.
        EXPECT_EQ(HexRows(glyph, 8, 9), s.rows) << s.character;
    }
}

TEST(Fonts, SmallFontsShareAllButTwentyEightGlyphs) {
    const char* differing = " !#&'()*,/:;=@[\\]afijlmrw{|}";
    ASSERT_EQ(strlen(differing), 28u);
    for (int code = 0; code < FONT_CODES; code++) {
        // strchr also finds the terminating zero, so without the first test code 0 would count as
        // one of the differing characters.
        const bool differs = code != 0 && strchr(differing, code) != nullptr;
        // Pointers are compared, so the two fonts must share the very same glyph, not hold equal
        // copies of it.
        EXPECT_EQ(SmallFont[code] != SmallCondensedFont[code], differs) << "code " << code;
    }
    // Of the 28, the braces and bar exist only in the condensed font.
    for (char c : std::string("{|}")) EXPECT_EQ(SmallFont[static_cast<int>(c)], NoGlyph) << c;
}

// For glyphs one or two columns wide, the condensed bitmap is the SmallFont one moved a column to
// the right: ink at 0x80 appears at 0x40.
TEST(Fonts, CondensedNarrowGlyphsSitOneColumnIn) {
    int narrow = 0;
    for (int code = 32; code < 123; code++) {
        if (!HasSmallGlyph(SmallFont, code) || SmallWidth(SmallFont, static_cast<char>(code)) > 2) continue;
        narrow++;
        const char* small = SmallFont[code];
        const char* condensed = SmallCondensedFont[code];
        // Row 9 is the last one the space has, so all the narrow glyphs can be read this far.
        for (int r = 1; r <= 9; r++) {
            EXPECT_EQ(RowBits(condensed, 8, r), RowBits(small, 8, r) >> 1) << static_cast<char>(code) << " row " << r;
        }
    }
    // Three characters of width 1 and fourteen of width 2, the space among them. The count shows
    // that the loop really reached them all.
    EXPECT_EQ(narrow, 17);
    for (char c : std::string("il")) {
        // 0xBF masks out column 1 (0x40), so any ink of these two letters outside that column
        // fails.
        for (int r = 3; r <= 7; r++) EXPECT_EQ(RowBits(SmallCondensedFont[static_cast<int>(c)], 8, r) & 0xBF, 0) << c;
    }
}

TEST(Fonts, SmallCapitalsAndDigitsStandOnRowsThreeToSeven) {
    for (const char* const* font : {SmallFont, SmallCondensedFont}) {
        for (char c : std::string("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ")) {
            const char* glyph = font[static_cast<int>(c)];
            for (int r = 1; r <= 9; r++) {
                const bool ink = RowBits(glyph, 8, r) != 0;
                // The check works both ways: each of rows 3 to 7 must have ink, and the rows
                // around them must have none.
                EXPECT_EQ(ink, r >= 3 && r <= 7) << c << " row " << r;
            }
        }
        // These letters hang below the line, so their ink must reach row 9, the last row the small
        // layouts draw.
        for (char c : std::string("gjpqy")) EXPECT_NE(RowBits(font[static_cast<int>(c)], 8, 9), 0) << c;
    }
}

// ---- Drawing ----

enum Routine { LARGE, LARGE_MIRRORED, SMALL, SMALL_MIRRORED, CONDENSED_MIRRORED, SMALL_SHADOWED };

// Plain ints, so that a case can pass values outside a byte: 300, -2 and 511 must end up as 44,
// 254 and 255.
struct Colour {
    int red, green, blue;
};

// One call of a routine. x and y are handed over as they stand and may lie outside the frame.
struct Draw {
    Routine routine;
    std::string text;
    int x, y;
    Colour colour;
};

// A background of alpha 77, so every written pixel is told apart by its alpha 255.
static std::vector<uint8_t> Background() {
    std::vector<uint8_t> frame(FRAME_PIXELS * 4);
    for (int i = 0; i < FRAME_PIXELS; i++) {
        // The colours tell where a pixel belongs: green is its row and blue its column modulo 256,
        // while red goes up by 7 a pixel. Pixel 321 holds 199, 1, 1, so a shifted or copied row
        // shows up as a difference.
        frame[i * 4 + 0] = static_cast<uint8_t>(i * 7);
        frame[i * 4 + 1] = static_cast<uint8_t>(i / 320);
        frame[i * 4 + 2] = static_cast<uint8_t>(i % 320);
        frame[i * 4 + 3] = 77;
    }
    return frame;
}

static void Place(std::vector<uint8_t>& frame, int x, int y, Colour colour) {
    // The expected picture clips on its own, without PutPixel. Unclipped, x = 320 would land in
    // column 0 of the next row and y = 240 past the end of the frame.
    if (x < 0 || x >= 320 || y < 0 || y >= 240) return;
    uint8_t* pixel = &frame[(y * 320 + x) * 4];
    pixel[0] = static_cast<uint8_t>(colour.red);
    pixel[1] = static_cast<uint8_t>(colour.green);
    pixel[2] = static_cast<uint8_t>(colour.blue);
    pixel[3] = 255;
}

// Where the routines put glyph cells, written out from their rules: cell (r, c) at pen p goes to
// (p + c + shift, y + rowBase + rowStep * r); small fonts advance by width + 1.
static void Expect(std::vector<uint8_t>& frame, const Draw& d) {
    if (d.routine == SMALL_SHADOWED) {
        // The black copy goes one row up and is placed first, so the coloured copy wins wherever
        // the two overlap.
        Expect(frame, {SMALL, d.text, d.x, d.y + 1, {0, 0, 0}});
        Expect(frame, {SMALL, d.text, d.x, d.y, d.colour});
        return;
    }
    const bool large = d.routine == LARGE || d.routine == LARGE_MIRRORED;
    const char* const* font = large ? LargeFont : d.routine == CONDENSED_MIRRORED ? SmallCondensedFont : SmallFont;
    const int rowLength = large ? 10 : 8;
    const int lastRow = large ? 12 : 9;
    // At y = 100, row 3 of a glyph falls on 97 in LARGE, 103 in LARGE_MIRRORED, 99 in SMALL and
    // 101 in the two mirrored small routines.
    const int rowBase = d.routine == SMALL ? 2 : (d.routine == SMALL_MIRRORED || d.routine == CONDENSED_MIRRORED) ? -2 : 0;
    const int rowStep = (d.routine == LARGE || d.routine == SMALL) ? -1 : 1;
    const int shift = d.routine == CONDENSED_MIRRORED ? 1 : 0;
    int pen = d.x;
    // Bytes from 128 up would be negative as plain char where char is signed, and would index in
    // front of the table; as unsigned they are caught by the test on the next line.
    for (unsigned char code : d.text) {
        const char* glyph = code < 128 ? font[code] : NoGlyph;
        if (glyph == NoGlyph) {  // nothing drawn; the pen moves as for a space
            // The space's own width decides here: 2 in SmallFont moves the pen 3, and 3 in the
            // condensed font moves it 4.
            pen += large ? 8 : font[' '][0] - '0' + 1;
            continue;
        }
        const int width = large ? 8 : glyph[0] - '0';
        // SMALL_MIRRORED reads one column more than the width. That column is blank in the real
        // font, so only the probe glyph test below can see it.
        const int columns = large ? 8 : d.routine == SMALL_MIRRORED ? width + 1 : width;
        for (int r = 1; r <= lastRow; r++) {
            for (int c = 0; c < columns; c++) {
                // Blank cells are not painted, so the background and earlier text stay visible
                // between the strokes.
                if (glyph[r * rowLength + c] != '0') Place(frame, pen + c + shift, d.y + rowBase + rowStep * r, d.colour);
            }
        }
        // The gap between small glyphs is one column: a glyph of width 1 moves the pen by 2.
        pen += large ? 8 : width + 1;
    }
}

static void DrawWithRoutine(const Draw& d) {
    const Colour& k = d.colour;
    // The other routines draw the line that FormatText leaves in TextBuffer, while LARGE_MIRRORED
    // is given its text directly. Passing the text through "%s" keeps a '%' in it from being read
    // as a format.
    if (d.routine != LARGE_MIRRORED) FormatText("%s", d.text.c_str());
    switch (d.routine) {
        case LARGE: DrawLargeText(d.x, d.y, k.red, k.green, k.blue); break;
        case LARGE_MIRRORED: DrawLargeTextMirrored(d.text.c_str(), d.x, d.y, k.red, k.green, k.blue); break;
        case SMALL: DrawSmallText(d.x, d.y, k.red, k.green, k.blue); break;
        // The last argument has no counterpart in Expect, so the picture must come out the same
        // whatever is passed there.
        case SMALL_MIRRORED: DrawSmallTextMirrored(d.x, d.y, k.red, k.green, k.blue, 12345); break;
        case CONDENSED_MIRRORED: DrawCondensedTextMirrored(d.x, d.y, k.red, k.green, k.blue); break;
        case SMALL_SHADOWED: DrawSmallTextShadowed(d.x, d.y, k.red, k.green, k.blue); break;
    }
}

static int CountDifferences(const std::vector<uint8_t>& a, const uint8_t* b) {
    int count = 0;
    // Counts pixels, not bytes: a pixel with several wrong channels counts once. Both pictures
    // must hold FRAME_PIXELS pixels of four bytes.
    for (int i = 0; i < FRAME_PIXELS; i++) count += memcmp(&a[i * 4], b + i * 4, 4) != 0;
    return count;
}

// Each case draws its list twice, once by Expect into a copy of the background and once by the
// real routines into FrameBuffer, and the two whole frames must agree. A stray pixel anywhere
// therefore fails the case.
TEST(TextDrawing, EveryRoutineMatchesItsFontTable) {
    const Colour white = {255, 255, 255}, red = {255, 0, 0}, green = {0, 200, 0}, odd = {300, -2, 511};
    // The 95 characters from the space to the tilde. The first 40 large ones take 40 * 8 = 320
    // columns, exactly one row of the frame.
    const std::string all = [] {
        std::string s;
        for (int c = 32; c < 127; c++) s += static_cast<char>(c);
        return s;
    }();
    // The codes between 'A' and 'B' are missing from some or all of the fonts. The closing 'B'
    // lands in the right place only if the pen moved correctly for each of them.
    const std::string noGlyphs = std::string("A\x01\x1f\x7f\x80\xc8\xff", 7) + "`{|}~B";
    const struct {
        const char* name;
        std::vector<Draw> draws;
        bool inks;  // false when nothing may land in the frame
    } cases[] = {
        {"hud line", {{LARGE, "SX=100,SY=100,SZ=100 turret=7277", 9, 42, white}}, true},
        {"every large glyph", {{LARGE, all.substr(0, 40), 0, 100, white}, {LARGE, all.substr(40), 0, 60, red}}, true},
        {"empty", {{LARGE, "", 50, 50, white}, {SMALL, "", 50, 50, white}, {LARGE_MIRRORED, "", 5, 5, white}}, false},
        {"spaces only", {{LARGE, "    ", 50, 50, white}, {CONDENSED_MIRRORED, "   ", 9, 9, white}}, false},
        {"space advance", {{LARGE, "I I", 20, 50, white}, {SMALL, "I I", 20, 80, white},
                           {CONDENSED_MIRRORED, "I I", 20, 100, white}}, true},
        {"left edge", {{LARGE, "WXYZ", -13, 100, white}, {SMALL, "WXYZ", -6, 120, white},
                       {SMALL_MIRRORED, "MWM", -5, 130, white}, {CONDENSED_MIRRORED, "MWM", -7, 150, white},
                       {LARGE_MIRRORED, "MW", -9, 160, white}}, true},
        {"right edge", {{LARGE, "Quite a long line that runs off the right", 9, 120, white},
                        {SMALL, "ABCDEFGHIJKLMNOPQRSTUVWXYZ abcdefghijklmnopqrstuvwxyz 0123456789", 250, 30, white},
                        {LARGE_MIRRORED, "MWMW", 300, 160, white}, {CONDENSED_MIRRORED, "@#&", 311, 200, white}}, true},
        {"large at y 0 draws nothing", {{LARGE, "Hello", 20, 0, white}}, false},
        {"large at y 240 starts on row 239", {{LARGE, "$[]^bd~", 20, 240, white}}, true},
        {"bottom and top edges", {{LARGE, "gjpqy$", 30, 6, white}, {LARGE, "$[]^bd~", 100, 245, white},
                                  {LARGE_MIRRORED, "gjpqy", 40, -6, white}, {LARGE_MIRRORED, "AQ$", 40, 233, white},
                                  {SMALL, "g@y_", 60, 4, white}, {SMALL_MIRRORED, "g@y_", 60, 235, white},
                                  {CONDENSED_MIRRORED, "|$g", 90, -1, white}, {SMALL_SHADOWED, "Top", 90, 239, white}},
         true},
        {"beyond every edge", {{LARGE, "FAR", -40, 100, white}, {LARGE, "FAR", 320, 100, white},
                               {LARGE, "FAR", 10, -3, white}, {LARGE_MIRRORED, "FAR", 10, 240, white},
                               {SMALL, "far", 10, 252, white}, {CONDENSED_MIRRORED, "far", 10, -8, white}},
         false},
        {"codes without glyphs", {{LARGE, noGlyphs, 10, 200, white}, {SMALL, noGlyphs, 10, 150, white},
                                  {SMALL_MIRRORED, noGlyphs, 10, 120, white},
                                  {CONDENSED_MIRRORED, noGlyphs, 10, 100, white},
                                  {LARGE_MIRRORED, noGlyphs, 10, 60, white}}, true},
        {"small fonts", {{SMALL, all, 1, 200, white}, {SMALL_MIRRORED, all, 1, 180, green},
                         {CONDENSED_MIRRORED, all, 1, 160, red}, {SMALL_SHADOWED, "Saving dungeon maps", 20, 100, white},
                         {LARGE_MIRRORED, "Upside down", 30, 40, green}}, true},
        {"overdraw keeps what the new glyphs leave", {{LARGE, "OOOO@@", 40, 100, red}, {LARGE, "////##", 40, 100, green},
                                                      {SMALL, "MMMM", 40, 50, green}, {SMALL_SHADOWED, "wwww", 40, 50, red}},
         true},
        {"low eight bits of each colour", {{LARGE, "Colour", 30, 30, odd}, {SMALL, "Colour", 30, 60, odd}}, true},
    };
    // This must come before the first use of FrameBuffer, as it allocates the buffers if no
    // earlier test has done so.
    ResetAppForTest();
    for (const auto& c : cases) {
        std::vector<uint8_t> expected = Background();
        // Both pictures start out the same, so every later difference comes from the drawing.
        memcpy(App.FrameBuffer, expected.data(), expected.size());
        for (const Draw& d : c.draws) {
            // The draws of a case follow one another in the same order on both sides, because
            // later text paints over earlier text.
            Expect(expected, d);
            DrawWithRoutine(d);
        }
        const std::vector<uint8_t> background = Background();
        // Tests the expectation itself: a case meant to draw must have changed the background.
        // Otherwise two untouched frames would agree and the case would prove nothing.
        EXPECT_EQ(CountDifferences(expected, background.data()) > 0, c.inks) << c.name;
        EXPECT_EQ(CountDifferences(expected, App.FrameBuffer), 0) << c.name;
    }
}

// Pixels checked by hand from the tables, so the placement rules above are pinned down too.
TEST(TextDrawing, GlyphCellsLandWhereTheRulesPutThem) {
    const struct {
        Routine routine;
        const char* text;
        int x, y;
        int inkX, inkY;     // one ink pixel
        int blankX, blankY;  // and a pixel of the same glyph that stays
    } cases[] = {
        {LARGE, "A", 10, 100, 12, 98, 11, 98},             // row 2 = 30: columns 2, 3
        {LARGE, "A", 10, 240, 11, 237, 10, 237},           // row 3 = 78: columns 1 to 4
        {LARGE, "$", 10, 240, 12, 239, 11, 239},           // row 1 = 30 on row 239
        {LARGE, "_", 10, 100, 17, 89, 17, 88},             // row 11 = FF, column 7
        {LARGE, "AA", 10, 100, 20, 98, 19, 98},            // second glyph 8 columns on
        {LARGE_MIRRORED, "A", 10, 100, 12, 102, 11, 102},  // row 2 goes to y + 2
        {SMALL, "A", 10, 100, 11, 99, 10, 99},             // row 3 = 40 goes to y + 2 - 3
        {SMALL, " A", 10, 100, 14, 99, 13, 99},            // a space advances 3
        {SMALL, "iA", 10, 100, 13, 99, 12, 99},            // width 1 advances 2
        {SMALL_MIRRORED, "A", 10, 100, 11, 101, 10, 101},  // row 3 goes to y + 3 - 2
        {CONDENSED_MIRRORED, "i", 10, 100, 12, 101, 11, 101},  // column 1, one more in
        {CONDENSED_MIRRORED, " i", 10, 100, 16, 101, 15, 101},  // a space advances 4
        {SMALL_SHADOWED, "A", 10, 100, 11, 100, 10, 100},  // black copy one row up
    };
    ResetAppForTest();
    for (const auto& c : cases) {
        // Every byte starts as 0x55, so a pixel that is still 0x55 in alpha was not written, while
        // a drawn one has 255.
        memset(App.FrameBuffer, 0x55, FRAME_PIXELS * 4);
        DrawWithRoutine({c.routine, c.text, c.x, c.y, {1, 2, 3}});
        unsigned char ink[4], blank[4];
        FrameBufferPixel(c.inkX, c.inkY, ink);
        FrameBufferPixel(c.blankX, c.blankY, blank);
        const bool shadow = c.routine == SMALL_SHADOWED;
        // In the shadowed case the ink pixel belongs to the black copy: row 3 of 'A' drawn at 101
        // lands on 101 + 2 - 3 = 100, where the coloured copy has its blank row 2. Its red is
        // therefore 0, not 1.
        EXPECT_EQ(ink[0], shadow ? 0 : 1) << c.text << " at " << c.x << "," << c.y;
        EXPECT_EQ(ink[3], 255) << c.text;
        // The blank pixel lies just beside or below the ink, so a glyph that is one column or row
        // off is noticed.
        EXPECT_EQ(blank[3], 0x55) << c.text;
    }
}

// A probe glyph with ink in every cell shows which rows and columns each layout reads.
TEST(TextDrawing, LayoutsDrawExactlyTheirRowsAndColumns) {
    // The sizes are 13 rows of 10, 11 rows of 8 and 10 rows of 8, each with one more for the end
    // of the string. Static storage starts as zero and the fills stop one short, so the strings
    // stay terminated.
    static char largeProbe[131];
    static char smallProbe[89];
    static char smallSpace[81];
    memset(largeProbe, '1', 130);
    memset(smallProbe, '1', 88);
    // A width of 3 replaces the first cell. The rest of the header row stays inked, so a layout
    // that drew row 0 would show up.
    smallProbe[0] = '3';
    memset(smallSpace, '0', 80);
    // Width 2 makes the space advance 3 in every small layout here, the condensed one included, as
    // they all use this probe.
    smallSpace[0] = '2';
    static const char* probeFont[FONT_CODES];
    const struct {
        const GlyphLayout* layout;
        // The box that one probe fills. For LARGE_LAYOUT, rows 1 to 12 go to 100 - r, which is 99
        // down to 88; for SMALL_LAYOUT, rows 1 to 9 go to 102 - r, which is 101 down to 93.
        int left, right, bottom, top, advance;  // for one glyph at (100, 100)
    } cases[] = {
        {&LARGE_LAYOUT, 100, 107, 88, 99, 8},
        {&LARGE_MIRRORED_LAYOUT, 100, 107, 101, 112, 8},
        {&SMALL_LAYOUT, 100, 102, 93, 101, 4},
        {&SMALL_MIRRORED_LAYOUT, 100, 103, 99, 107, 4},  // column w drawn, advance still w + 1
        {&CONDENSED_MIRRORED_LAYOUT, 101, 103, 99, 107, 4},
    };
    ResetAppForTest();
    for (const auto& c : cases) {
        const bool large = c.layout->Font == LargeFont;
        // The probe font is shared by all the cases, so entries of the case before are cleared
        // first.
        for (auto& entry : probeFont) entry = NoGlyph;
        probeFont['A'] = large ? largeProbe : smallProbe;
        // The large case has no space glyph at all, so it also covers the advance of 8 for a
        // missing glyph.
        probeFont[' '] = large ? NoGlyph : smallSpace;
        // Only the font of the copy is exchanged; rows, columns and advance remain those of the
        // real layout, which is what is being tested.
        GlyphLayout layout = *c.layout;
        layout.Font = probeFont;
        for (const char* text : {"A", "AA", "A A"}) {
            memset(App.FrameBuffer, 0, FRAME_PIXELS * 4);
            DrawGlyphs(layout, text, 100, 100, 9, 9, 9);
            const int spaceAdvance = large ? 8 : 3;
            // Offsets of the glyphs from x = 100. For "A A" the second one starts at 4 + 3 = 7 in
            // a small layout and at 8 + 8 = 16 in a large one.
            std::vector<int> pens = {0};
            if (strcmp(text, "AA") == 0) pens.push_back(c.advance);
            if (strcmp(text, "A A") == 0) pens.push_back(c.advance + spaceAdvance);
            for (int y = 0; y < 240; y++) {
                for (int x = 0; x < 320; x++) {
                    bool inside = false;
                    for (int pen : pens) {
                        // A pixel belongs to the picture if it lies in the box of any one glyph;
                        // the edges are included.
                        inside |= x >= c.left + pen && x <= c.right + pen && y >= c.bottom && y <= c.top;
                    }
                    unsigned char pixel[4];
                    FrameBufferPixel(x, y, pixel);
                    // The frame was cleared to 0, so alpha 255 marks exactly the pixels drawn.
                    // ASSERT ends the test at the first wrong one, where EXPECT could report
                    // thousands.
                    ASSERT_EQ(pixel[3] == 255, inside) << text << " layout " << (&c - cases) << " at " << x << "," << y;
                }
            }
        }
    }
}

TEST(TextDrawing, PutPixelClipsAndWritesOnePixel) {
    // The corners and the middle must be written. The others lie one step or far outside; (320, 0)
    // matters because its offset is inside the buffer, at the first pixel of row 1.
    const struct {
        int x, y;
        bool inside;
    } cases[] = {{0, 0, true},     {319, 239, true},  {319, 0, true},   {0, 239, true},       {160, 120, true},
                 {-1, 0, false},   {0, -1, false},    {320, 0, false},  {0, 240, false},      {320, 239, false},
                 {-1, 239, false}, {100, 240, false}, {100, -1, false}, {-100000, 5, false},  {5, 100000, false}};
    ResetAppForTest();
    for (const auto& c : cases) {
        std::vector<uint8_t> expected = Background();
        memcpy(App.FrameBuffer, expected.data(), expected.size());
        // Only the low 8 bits of each colour are stored.
        PutPixel(c.x, c.y, 256 + 10, -1, 511);
        // 266 keeps 0x0a, while -1 and 511 both keep 0xff; the fourth byte is the alpha that every
        // written pixel gets. For the outside cases the expected frame stays pure background.
        if (c.inside) memcpy(&expected[(c.x + c.y * 320) * 4], "\x0a\xff\xff\xff", 4);
        EXPECT_EQ(CountDifferences(expected, App.FrameBuffer), 0) << c.x << "," << c.y;
    }
}

TEST(TextDrawing, FormattingIsCutToTheBuffer) {
    ResetAppForTest();
    // Kept to see that the overlong line below leaves this pointer as it was.
    TextureSlot* const nextField = App.TextureTable;
    const std::string longLine(400, 'x');
    FormatText("%s%d", longLine.c_str(), 12345);
    // The line would be 405 characters long. 259 are kept and the terminating zero makes it 260
    // bytes; the number at the end is lost altogether.
    EXPECT_EQ(strlen(App.TextBuffer), 259u);
    EXPECT_EQ(App.TextureTable, nextField);
    // A short line after the long one must replace it completely, with a minus sign and the
    // largest 32-bit value written out in full.
    FormatText("SX=%d,SY=%d", -7, 2147483647);
    EXPECT_STREQ(App.TextBuffer, "SX=-7,SY=2147483647");
    // Drawing leaves the line in place for the next caller.
    DrawLargeText(0, 100, 1, 1, 1);
    DrawSmallTextShadowed(0, 100, 1, 1, 1);
    EXPECT_STREQ(App.TextBuffer, "SX=-7,SY=2147483647");
}

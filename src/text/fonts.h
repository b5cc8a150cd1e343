// The three bitmap fonts and the way the drawing routines lay their glyph cells into the frame.
#pragma once

#include <cstdint>

// Each font holds one glyph-string pointer per character code 0..127. Codes without a glyph
// point at NoGlyph, which no routine draws.
constexpr int32_t FONT_CODES = 128;
extern const char NoGlyph[];
extern const char* const LargeFont[FONT_CODES];
extern const char* const SmallFont[FONT_CODES];
extern const char* const SmallCondensedFont[FONT_CODES];

// Glyph strings are rows of "0"/"1" cells, row 0 a header, the picture from row 1 down.
constexpr int32_t LARGE_ROW_LENGTH = 10;
constexpr int32_t LARGE_ROWS_STORED = 13;
constexpr int32_t LARGE_ADVANCE = 8;
constexpr int32_t SMALL_ROW_LENGTH = 8;
constexpr int32_t SMALL_ROWS_STORED = 11;  // the space stores one row fewer
constexpr int32_t SMALL_ROWS_DRAWN = 9;

// One drawing routine's placement: ink cell (r, c) of the glyph at pen P goes to
// (P + c + ColumnShift, y + RowBase + RowStep * r).
struct GlyphLayout {
    const char* const* Font;
    int32_t RowLength;
    int32_t LastRow;      // rows 1..LastRow are drawn
    bool Proportional;    // width digit in the header; advance w + 1, columns 0..w - 1 + ExtraColumns
    int32_t ExtraColumns;
    int32_t ColumnShift;
    int32_t RowBase;
    int32_t RowStep;      // -1: glyph top row highest on screen; +1: upside down
};

extern const GlyphLayout LARGE_LAYOUT;
extern const GlyphLayout LARGE_MIRRORED_LAYOUT;
extern const GlyphLayout SMALL_LAYOUT;
extern const GlyphLayout SMALL_MIRRORED_LAYOUT;
extern const GlyphLayout CONDENSED_MIRRORED_LAYOUT;

// Draws text through the layout. A code without a glyph draws nothing and advances by 8 in a
// fixed-width font, or by the space's advance in a proportional one.
void DrawGlyphs(const GlyphLayout& layout, const char* text, int32_t x, int32_t y, int32_t red, int32_t green,
                int32_t blue);

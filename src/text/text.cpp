// PutPixel, TextBuffer formatting and the routines that draw one line of text into the FrameBuffer.
#include "text/text.h"

#include <cstdarg>
#include <cstdio>

#include "core/app_state.h"
#include "core/zul_defs.h"
#include "text/fonts.h"

// Drawing a line takes two steps: FormatText leaves it in App.TextBuffer, then a wrapper passes
// that buffer and one GlyphLayout to DrawGlyphs, which sends each ink cell to PutPixel. Only
// DrawLargeTextMirrored takes its text from the caller instead. Drawing leaves the buffer as it
// was, so one formatted line can be drawn repeatedly, as the shadowed variant does. NoGlyph marks
// an empty font entry by its address, not by its contents.
const char NoGlyph[] = "";

const GlyphLayout LARGE_LAYOUT = {LargeFont, LARGE_ROW_LENGTH, 12, false, 0, 0, 0, -1};
const GlyphLayout LARGE_MIRRORED_LAYOUT = {LargeFont, LARGE_ROW_LENGTH, 12, false, 0, 0, 0, +1};
// Row 1 lands at y + 1 and row 9 at y - 7.
const GlyphLayout SMALL_LAYOUT = {SmallFont, SMALL_ROW_LENGTH, SMALL_ROWS_DRAWN, true, 0, 0, 2, -1};
// Row 1 lands at y - 1 and row 9 at y + 7. The extra column also reads cell w of each row, so w +
// 1 must fit in the row length.
const GlyphLayout SMALL_MIRRORED_LAYOUT = {SmallFont, SMALL_ROW_LENGTH, SMALL_ROWS_DRAWN, true, 1, 0, -2, +1};
const GlyphLayout CONDENSED_MIRRORED_LAYOUT = {SmallCondensedFont, SMALL_ROW_LENGTH, SMALL_ROWS_DRAWN, true, 0, 1, -2, +1};

// A longer line is cut at TEXT_BUFFER_SIZE - 1 characters; the buffer is never overrun.
void FormatText(const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int length = vsnprintf(App.TextBuffer, sizeof App.TextBuffer, format, args);
    va_end(args);
    // After a formatting error the buffer contents are unspecified, so the line becomes empty and
    // draws nothing.
    if (length < 0) App.TextBuffer[0] = '\0';
}

void PutPixel(int32_t x, int32_t y, int32_t red, int32_t green, int32_t blue) {
    if (x < 0 || y < 0 || x >= FRAME_WIDTH || y >= FRAME_HEIGHT) return;
    // Four bytes per pixel, row 0 first: in a 320-wide frame (3, 2) starts at byte (3 + 2 * 320) *
    // 4 = 2572.
    uint8_t* pixel = App.FrameBuffer + (x + y * FRAME_WIDTH) * 4;
    pixel[0] = static_cast<uint8_t>(red);
    pixel[1] = static_cast<uint8_t>(green);
    pixel[2] = static_cast<uint8_t>(blue);
    pixel[3] = 255;
}

// The glyph of one character, or nullptr. Read as unsigned, so codes 128..255 find no glyph.
static const char* FindGlyph(const char* const* font, char character) {
    const unsigned char code = static_cast<unsigned char>(character);
    if (code >= FONT_CODES || font[code] == NoGlyph) return nullptr;
    return font[code];
}

// The header's first cell is a single digit, so '5' gives 5.
static int32_t GlyphWidth(const char* glyph) { return glyph[0] - '0'; }

void DrawGlyphs(const GlyphLayout& layout, const char* text, int32_t x, int32_t y, int32_t red, int32_t green,
                int32_t blue) {
    if (!text) return;
    const char* space = FindGlyph(layout.Font, ' ');
    // A proportional font whose space has no glyph falls back to the fixed advance.
    const int32_t missingAdvance = layout.Proportional && space ? GlyphWidth(space) + 1 : LARGE_ADVANCE;
    int32_t pen = x;
    for (const char* next = text; *next; next++) {
        const char* glyph = FindGlyph(layout.Font, *next);
        if (!glyph) {
            pen += missingAdvance;
            continue;
        }
        const int32_t width = layout.Proportional ? GlyphWidth(glyph) : LARGE_ADVANCE;
        const int32_t columns = width + layout.ExtraColumns;
        for (int32_t r = 1; r <= layout.LastRow; r++) {
            const char* row = glyph + r * layout.RowLength;
            const int32_t pixelY = y + layout.RowBase + layout.RowStep * r;
            for (int32_t c = 0; c < columns; c++) {
                if (row[c] != '0') PutPixel(pen + c + layout.ColumnShift, pixelY, red, green, blue);
            }
        }
        // ExtraColumns does not widen the advance: at width 5 the extra column 5 fills the gap
        // before the next pen position, 6.
        pen += layout.Proportional ? width + 1 : LARGE_ADVANCE;
    }
}

void DrawLargeText(int32_t x, int32_t y, int32_t red, int32_t green, int32_t blue) {
    DrawGlyphs(LARGE_LAYOUT, App.TextBuffer, x, y, red, green, blue);
}

void DrawLargeTextMirrored(const char* text, int32_t x, int32_t y, int32_t red, int32_t green, int32_t blue) {
    DrawGlyphs(LARGE_MIRRORED_LAYOUT, text, x, y, red, green, blue);
}

void DrawSmallText(int32_t x, int32_t y, int32_t red, int32_t green, int32_t blue) {
    DrawGlyphs(SMALL_LAYOUT, App.TextBuffer, x, y, red, green, blue);
}

// extra is accepted and ignored; callers pass it, the picture does not depend on it.
void DrawSmallTextMirrored(int32_t x, int32_t y, int32_t red, int32_t green, int32_t blue, int32_t) {
    DrawGlyphs(SMALL_MIRRORED_LAYOUT, App.TextBuffer, x, y, red, green, blue);
}

void DrawCondensedTextMirrored(int32_t x, int32_t y, int32_t red, int32_t green, int32_t blue) {
    DrawGlyphs(CONDENSED_MIRRORED_LAYOUT, App.TextBuffer, x, y, red, green, blue);
}

// A black copy one row higher, then the line itself.
void DrawSmallTextShadowed(int32_t x, int32_t y, int32_t red, int32_t green, int32_t blue) {
    // Black goes first, because drawn second it would cover parts of the coloured glyphs.
    DrawSmallText(x, y + 1, 0, 0, 0);
    DrawSmallText(x, y, red, green, blue);
}

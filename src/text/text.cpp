// PLACEHOLDER: replaced by the text drawing routines.
#include "text/text.h"

#include <cstdarg>
#include <cstdio>

#include "app/app_state.h"

void FormatText(const char* format, ...) {
    va_list args;
    va_start(args, format);
    vsnprintf(App.TextBuffer, sizeof App.TextBuffer, format, args);
    va_end(args);
}
void PutPixel(int32_t, int32_t, int32_t, int32_t, int32_t) {}
void DrawLargeText(int32_t, int32_t, int32_t, int32_t, int32_t) {}
void DrawLargeTextMirrored(const char*, int32_t, int32_t, int32_t, int32_t, int32_t) {}
void DrawSmallText(int32_t, int32_t, int32_t, int32_t, int32_t) {}
void DrawSmallTextMirrored(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) {}
void DrawCondensedTextMirrored(int32_t, int32_t, int32_t, int32_t, int32_t) {}
void DrawSmallTextShadowed(int32_t, int32_t, int32_t, int32_t, int32_t) {}

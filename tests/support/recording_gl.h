// A recording sink: while a GlRecording lives, every GL call that render/ makes is written into
// its list instead of reaching GL, so tests can compare the exact stream of a frame and the
// benchmarks can replay it.
#pragma once

#include <cstdint>
#include <vector>

enum GlOp : uint8_t {
    GL_OP_CLEAR,
    GL_OP_VIEWPORT,
    GL_OP_LOAD_IDENTITY,
    GL_OP_PUSH_MATRIX,
    GL_OP_POP_MATRIX,
    GL_OP_TRANSLATE,
    GL_OP_SCALE,
    GL_OP_ROTATE,
    GL_OP_BIND_TEXTURE,
    GL_OP_BEGIN,
    GL_OP_END,
    GL_OP_NORMAL,
    GL_OP_TEX_COORD,
    GL_OP_VERTEX,
    GL_OP_READ_PIXELS,
    GL_OP_ENABLE,
    GL_OP_DISABLE,
    GL_OP_PIXEL_ZOOM,
    GL_OP_DRAW_PIXELS,
};

// One call with its arguments in the order GL takes them, each kind in its own array.
struct GlCall {
    GlOp Op;
    float F[4];      // Translate, Scale, Rotate, Normal, TexCoord, Vertex, PixelZoom
    int32_t I[4];    // Viewport; ReadPixels x, y, width, height; DrawPixels width, height
    uint32_t E[2];   // Clear mask; Begin mode; Enable/Disable capability; BindTexture target and
                     // name; ReadPixels/DrawPixels format and type
    const void* Pixels;  // ReadPixels target, DrawPixels source
};

struct GlRecording {
    std::vector<GlCall> Calls;
    GlRecording();   // puts the recorder in GL's place; one recording at a time
    ~GlRecording();  // puts GL's own functions back
    GlRecording(const GlRecording&) = delete;
    GlRecording& operator=(const GlRecording&) = delete;
};

// One frame: the GL scene is drawn into a 320 x 240 viewport, read back every frame (deliberately:
// the look comes from keying that picture over a software frame), composited over the Backdrop,
// overlaid with the HUD and then drawn into the window enlarged by the pixel zoom.
#include "render/frame_pipeline.h"

#include <cstdlib>
#include <cstring>

#include "core/app_state.h"
#include "core/zul_defs.h"
#include "render/gl_sink.h"
#include "render/scene_pass.h"
#include "text/hud.h"
#include "world/player_motion.h"
#include "world/random.h"
#include "world/turrets.h"

constexpr int32_t FRAME_ROW_BYTES = FRAME_WIDTH * 4;
constexpr int32_t BAND_TOP_ROW = 238;     // blue band rows 228..238, under the top border
constexpr int32_t BAND_BOTTOM_ROW = 228;
constexpr int32_t BAND_LINE_ROW = 227;    // green line under the band

bool CreateImageBuffers() {
    // Zeroed, so a frame presented before the first render is fully transparent.
    App.FrameBuffer = static_cast<uint8_t*>(calloc(IMAGE_BUFFER_BYTES, 1));
    App.ReadbackBuffer = static_cast<uint8_t*>(malloc(IMAGE_BUFFER_BYTES));
    App.Backdrop = static_cast<uint8_t*>(malloc(IMAGE_BUFFER_BYTES));
    return App.FrameBuffer && App.ReadbackBuffer && App.Backdrop;
}

static uint8_t* BackdropPixel(int32_t x, int32_t y) { return App.Backdrop + y * FRAME_ROW_BYTES + x * 4; }

static void SetBackdropPixel(int32_t x, int32_t y, uint8_t red, uint8_t green, uint8_t blue) {
    uint8_t* pixel = BackdropPixel(x, y);
    pixel[0] = red;
    pixel[1] = green;
    pixel[2] = blue;
}

static void GreenBackdropRow(int32_t y) {
    for (int32_t x = 0; x < FRAME_WIDTH; x++) BackdropPixel(x, y)[1] = 255;
}

static void GreenBackdropColumn(int32_t x) {
    for (int32_t y = 0; y < FRAME_HEIGHT; y++) BackdropPixel(x, y)[1] = 255;
}

void BuildBackdrop() {
    // The noise covers the whole allocation, one draw per pixel, though only 320 x 240 is shown:
    // that fixes the random sequence the turret fire continues with.
    for (int32_t i = 0; i < IMAGE_BUFFER_PIXELS; i++) {
        uint8_t* pixel = App.Backdrop + i * 4;
        pixel[0] = 0;
        pixel[1] = static_cast<uint8_t>(RandomNext() % 256);
        pixel[2] = 0;
        pixel[3] = 255;
    }
    GreenBackdropRow(0);
    for (int32_t y = BAND_TOP_ROW; y >= BAND_BOTTOM_ROW; y--) {
        for (int32_t x = 1; x < FRAME_WIDTH - 1; x++) SetBackdropPixel(x, y, 0, 0, 255);
    }
    GreenBackdropRow(BAND_LINE_ROW);
    GreenBackdropRow(FRAME_HEIGHT - 1);
    GreenBackdropColumn(0);
    GreenBackdropColumn(FRAME_WIDTH - 1);
}

// The key as one little-endian word of a read-back pixel's three bytes.
constexpr uint32_t CHROMA_KEY_WORD = CHROMA_KEY_RED | (CHROMA_KEY_GREEN << 8) | (CHROMA_KEY_BLUE << 16);

// A frame pixel becomes the read-back pixel, made opaque, unless that one is the key.
static uint32_t KeyedPixel(uint32_t frame, uint32_t readback) {
    const uint32_t keep = 0u - static_cast<uint32_t>(readback == CHROMA_KEY_WORD);
    return (frame & keep) | ((readback | 0xFF000000u) & ~keep);
}

void ComposeKeyedPicture() {
    // Four pixels at a time: three words of read-back bytes hold four three-byte pixels.
    // The select is branchless, since scene and background alternate along every row.
    const uint8_t* source = App.ReadbackBuffer;
    uint8_t* target = App.FrameBuffer;
    static_assert(FRAME_PIXELS % 4 == 0, "whole groups of four");
    for (int32_t i = 0; i < FRAME_PIXELS; i += 4, source += 12, target += 16) {
        uint32_t word[3];
        uint32_t frame[4];
        memcpy(word, source, sizeof word);
        memcpy(frame, target, sizeof frame);
        frame[0] = KeyedPixel(frame[0], word[0] & 0xFFFFFFu);
        frame[1] = KeyedPixel(frame[1], (word[0] >> 24) | ((word[1] & 0xFFFFu) << 8));
        frame[2] = KeyedPixel(frame[2], (word[1] >> 16) | ((word[2] & 0xFFu) << 16));
        frame[3] = KeyedPixel(frame[3], word[2] >> 8);
        memcpy(target, frame, sizeof frame);
    }
}

// Counted in unsigned arithmetic so that passing the largest value wraps instead of overflowing.
static void CountFrame() { App.FrameCounter = static_cast<int32_t>(static_cast<uint32_t>(App.FrameCounter) + 1u); }

static void StartFromBackdrop() { memcpy(App.FrameBuffer, App.Backdrop, FRAME_PIXELS * 4); }

// Synchronous, every frame: the picture is keyed over the software frame, not shown by GL.
static void ReadBackPicture() {
    Gl.ReadPixels(0, 0, FRAME_WIDTH, FRAME_HEIGHT, GL_RGB, GL_UNSIGNED_BYTE, App.ReadbackBuffer);
}

static void SetPixelZoom() {
    if (App.ZoomFactor < 1 || App.ZoomFactor > 4) return;
    const float zoom = static_cast<float>(App.ZoomFactor);
    Gl.PixelZoom(zoom, zoom);
}

int RenderFrame() {
    Gl.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    CountFrame();
    Gl.LoadIdentity();
    Gl.Viewport(0, 0, FRAME_WIDTH, FRAME_HEIGHT);
    StartFromBackdrop();

    // New angles show in this frame; the shots fly under the scene's camera; the moved viewer is
    // seen from the next frame on.
    MouseLook();
    ScenePass();
    TurretFirePass();  // fires only while turret fire is on
    ProjectilePass(DrawProjectile);
    ForwardFlight();
    RecentreOffset();

    Gl.LoadIdentity();
    ReadBackPicture();
    Gl.Disable(GL_TEXTURE_2D);
    SetPixelZoom();
    ComposeKeyedPicture();
    DrawHud();
    Gl.Enable(GL_TEXTURE_2D);
    return 1;
}

void PresentFrame() {
    Gl.Disable(GL_TEXTURE_2D);
    Gl.Enable(GL_BLEND);
    Gl.DrawPixels(FRAME_WIDTH, FRAME_HEIGHT, GL_RGBA, GL_UNSIGNED_BYTE, App.FrameBuffer);
    Gl.Disable(GL_BLEND);
    Gl.Enable(GL_TEXTURE_2D);
}

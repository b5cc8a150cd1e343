// The per-frame pipeline: GL scene into a 320 x 240 viewport, read back, keyed over the Backdrop
// in the software FrameBuffer, HUD drawn on top, then shown enlarged by the pixel zoom.
#pragma once

#include <cstdint>

constexpr int32_t FRAME_WIDTH = 320;
constexpr int32_t FRAME_HEIGHT = 240;
constexpr int32_t FRAME_PIXELS = FRAME_WIDTH * FRAME_HEIGHT;
// Every image buffer has room for the largest zoomed window, 1280 x 960 four-byte pixels.
constexpr int32_t IMAGE_BUFFER_PIXELS = 1280 * 960;
constexpr int32_t IMAGE_BUFFER_BYTES = IMAGE_BUFFER_PIXELS * 4;

// The clear colour as read back; such scene pixels let the Backdrop show through.
constexpr uint8_t CHROMA_KEY_RED = 255;
constexpr uint8_t CHROMA_KEY_GREEN = 0;
constexpr uint8_t CHROMA_KEY_BLUE = 229;

// Allocates FrameBuffer, ReadbackBuffer and Backdrop.
bool CreateImageBuffers();

// Green noise in a green frame with a blue band at the top; one random draw per buffer pixel.
void BuildBackdrop();

// Copies every ReadbackBuffer pixel that is not the ChromaKey over the FrameBuffer, opaque.
void ComposeKeyedPicture();

// Renders and simulates one frame into the FrameBuffer. Always returns 1.
int RenderFrame();

// Draws the FrameBuffer into the back buffer at the pixel zoom. The caller swaps buffers.
void PresentFrame();

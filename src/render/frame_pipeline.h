// The per-frame pipeline: GL scene into a 320 x 240 viewport, read back, keyed over the Backdrop
// in the software FrameBuffer, HUD drawn on top, then shown enlarged by the pixel zoom.
#pragma once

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

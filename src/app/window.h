// The render window and its GL context, and the window procedure that records input into AppState.
#pragma once

#include <cstdint>

#include "platform/platform.h"

// Fills App.PixelFormat the first time it is called; later calls keep the first colour depth.
void FillPixelFormatRequest(int32_t colourBits);

// Opens the window at (0, 0) with a client area of width x height, makes its GL context current,
// sets up the projection and uploads the textures. On false nothing it created is still held.
bool OpenRenderWindow(const char* title, int32_t width, int32_t height, int32_t colourBits);

// The window every caller opens: "ZUL", 320·zoom x 240·zoom, 16 colour bits.
bool OpenZoomedWindow(int32_t zoom);

// Releases the context, the device context, the window and its class, whichever are held.
void CloseRenderWindow();

// Viewport and perspective projection for a window of this client size.
void SetupProjection(int32_t width, int32_t height);

// Uploads the textures and sets the fixed GL state; false if the upload fails.
bool InitGLState();

// The window procedure: records activation, keys and the mouse position into AppState and
// answers a close request with the quit message.
void WindowProc(const PlatformEvent& event);

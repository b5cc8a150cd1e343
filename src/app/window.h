// The render window and its GL context, and the window procedure that records input into AppState.
#pragma once

#include <cstdint>

#include "platform/platform.h"

// Window messages, numbered as Win32 numbers them so the Win32 back end passes them straight through.
enum WindowMessageCode : uint32_t {
    MSG_SIZE = 0x0005,
    MSG_ACTIVATE = 0x0006,
    MSG_CLOSE = 0x0010,
    MSG_QUIT = 0x0012,
    MSG_KEYDOWN = 0x0100,
    MSG_KEYUP = 0x0101,
    MSG_CHAR = 0x0102,
    MSG_SYSKEYDOWN = 0x0104,  // keys with Alt held, and F10: left to the default handling
    MSG_SYSKEYUP = 0x0105,
    MSG_SYSCOMMAND = 0x0112,
    MSG_MOUSEMOVE = 0x0200,
    MSG_LBUTTONDOWN = 0x0201,
    MSG_LBUTTONUP = 0x0202,
    MSG_RBUTTONDOWN = 0x0204,
    MSG_RBUTTONUP = 0x0205,
    MSG_MBUTTONDOWN = 0x0207,
    MSG_MBUTTONUP = 0x0208,
};

// MSG_SYSCOMMAND requests that the window swallows while it is open.
enum SystemCommandCode : uint32_t {
    SYSCMD_SCREENSAVE = 0xF140,
    SYSCMD_MONITORPOWER = 0xF170,
};

// Virtual-key codes, as Win32 numbers them.
enum VirtualKeyCode : int32_t {
    VKEY_LBUTTON = 1,
    VKEY_RBUTTON = 2,
    VKEY_MBUTTON = 4,
    VKEY_CONTROL = 17,
    VKEY_ESCAPE = 27,
    VKEY_F1 = 112,
    VKEY_F2 = 113,
    VKEY_F3 = 114,
    VKEY_F4 = 115,
    VKEY_F5 = 116,
    VKEY_F9 = 120,
    VKEY_OEM_4 = 219,  // [
    VKEY_OEM_6 = 221,  // ]
};

// Fills App.PixelFormat the first time it is called; later calls keep the first colour depth.
void FillPixelFormatRequest(int32_t colourBits);

// Opens the window at (0, 0) with a client area of width x height, makes its GL context current,
// sets up the projection and uploads the textures. On false nothing it created is still held.
bool OpenRenderWindow(const char* title, int32_t width, int32_t height, int32_t colourBits);

// Releases the context, the device context, the window and its class, whichever are held.
void CloseRenderWindow();

// Viewport and perspective projection for a window of this client size.
void SetupProjection(int32_t width, int32_t height);

// Uploads the textures and sets the fixed GL state; false if the upload fails.
bool InitGLState();

// The window procedure: true when the message was handled here; otherwise the back end passes it on.
bool WindowProc(const PlatformMessage& message);

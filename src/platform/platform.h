// The one contract between the portable core and the operating system.
// src/platform/win32 (Win32 + WGL) and src/platform/sdl (SDL2) each implement every function here.
#pragma once

#include <cstdint>

// ---- Window and GL context ----

// The pixel format that every window asks for, laid out field for field as Win32's
// PIXELFORMATDESCRIPTOR (40 bytes). Filled once by FillPixelFormatRequest; both back ends read it.
struct PixelFormatRequest {
    uint16_t nSize;
    uint16_t nVersion;
    uint32_t dwFlags;
    uint8_t iPixelType;
    uint8_t cColorBits;
    uint8_t cRedBits, cRedShift, cGreenBits, cGreenShift, cBlueBits, cBlueShift;
    uint8_t cAlphaBits, cAlphaShift;
    uint8_t cAccumBits, cAccumRedBits, cAccumGreenBits, cAccumBlueBits, cAccumAlphaBits;
    uint8_t cDepthBits;
    uint8_t cStencilBits;
    uint8_t cAuxBuffers;
    uint8_t iLayerType;
    uint8_t bReserved;
    uint32_t dwLayerMask, dwVisibleMask, dwDamageMask;
};
static_assert(sizeof(PixelFormatRequest) == 40, "must match PIXELFORMATDESCRIPTOR");

enum PixelFormatFlags : uint32_t {
    PIXEL_DRAW_TO_WINDOW = 0x04,
    PIXEL_SUPPORT_OPENGL = 0x20,
    PIXEL_DOUBLEBUFFER = 0x01,
};

// Called by OpenRenderWindow. Registers the window class, creates the borderless window whose
// client area is width x height at the screen's top-left corner with a crosshair cursor, sets the
// pixel format from App.PixelFormat, creates the GL context, makes it current and shows and
// focuses the window. Fills App.InstanceHandle, WindowHandle, DeviceContext and RenderContext.
// On false nothing that the call created is still held.
bool PlatformOpenWindow(const char* title, int32_t width, int32_t height);

// Called by CloseRenderWindow. Releases the context, the device context, the window and the
// class, whichever are held, and clears their handles. Failures are ignored.
void PlatformCloseWindow();

// Called by the main loop and the map transfers after PresentFrame: shows the back buffer.
void PlatformSwapBuffers();

// ---- Message queue ----

struct PlatformMessage {
    uint32_t Message;  // one of the MSG_ codes of app/window.h (Win32 message numbers)
    uintptr_t WParam;
    intptr_t LParam;
};

// Called by the main loop: takes one waiting message off the queue, if there is one.
bool PlatformPeekMessage(PlatformMessage* message);

// Called by the main loop for every message other than MSG_QUIT: makes the character message
// a key press produces (as TranslateMessage does) and runs WindowProc for the message; a message
// that WindowProc leaves alone gets the window system's default handling.
void PlatformDispatchMessage(const PlatformMessage& message);

// Called by WindowProc on a close request: queues MSG_QUIT with this code as its WParam.
void PlatformPostQuitMessage(int32_t code);

// ---- Live input, cursor, window position and pauses ----

// Called by the commands and by the mouse steering: true while the key or mouse button with this
// virtual-key code is down at this moment, whatever the queue holds and whichever window has focus.
bool IsKeyDown(int32_t virtualKey);

// Called by the M command: the cursor's position on the screen.
void PlatformGetCursorPos(int32_t* x, int32_t* y);

// Called by the M command: moves the window's top-left corner to (x, y) with the given size.
void PlatformMoveWindow(int32_t x, int32_t y, int32_t width, int32_t height);

// Called at start-up and by the M command: makes the mouse cursor visible.
void PlatformShowCursor();

// Called after some commands and between map-transfer steps: blocks the whole program.
void PlatformSleep(uint32_t milliseconds);

// ---- Files ----
// Paths are written with backslashes (".\map\0.map"); each back end maps them to its own form.
// Only regular files are read or written: a directory, FIFO, device or socket is refused as a
// missing file is, and no call ever waits on one.

typedef void* PlatformFile;  // null when an open failed

constexpr int32_t PLATFORM_PATH_SIZE = 1024;  // the longest path, with its NUL, that any call takes

// What PlatformExamineFile finds at a path.
enum PlatformFileKind : int32_t {
    FILE_KIND_MISSING,      // nothing there; a symbolic link to nothing counts as missing
    FILE_KIND_WRITABLE,     // a regular file with a write permission bit set
    FILE_KIND_READ_ONLY,    // a regular file whose write permission bits are all clear
    FILE_KIND_NOT_REGULAR,  // a directory, FIFO, device or socket
    FILE_KIND_UNREACHABLE,  // something that cannot be examined (no permission on its folder)
};

// Called by the map save before it writes anything, and by the picture loader to say why a file
// could not be opened: what the path names, following symbolic links.
PlatformFileKind PlatformExamineFile(const char* path);

// Called by the map save: the path of the file that path names once symbolic links are followed
// (path itself when it is no link, or names nothing), in the program's form. False if it does not
// fit into targetSize bytes.
bool PlatformFollowLinks(const char* path, char* target, int32_t targetSize);

// Opens an existing regular file for reading only; never creates one.
PlatformFile PlatformOpenFileForReading(const char* path);

// Creates the file, or empties it if it exists, for writing only, and holds it for this program
// alone until it is closed, replaced or deleted. Null, with the file left as it was, when another
// program holds it or it is not a regular file.
PlatformFile PlatformCreateFileForWriting(const char* path);

// Size in bytes of an open file, or -1 if it cannot be told.
int64_t PlatformFileSize(PlatformFile file);

// Moves the read/write position to this offset from the start of the file; false for a negative
// offset or when the system refuses.
bool PlatformSeekFile(PlatformFile file, int64_t offset);

// Reads byteCount bytes, fewer only at the end of the file or on failure; returns how many were
// read. A negative count reads nothing.
int32_t PlatformReadFile(PlatformFile file, void* buffer, int32_t byteCount);

// Writes all byteCount bytes; false on a short or failed write and for a negative count.
bool PlatformWriteFile(PlatformFile file, const void* buffer, int32_t byteCount);

// Pushes everything written so far to the disk; false on failure.
bool PlatformFlushFile(PlatformFile file);

void PlatformCloseFile(PlatformFile file);

// Called at the end of a map save: puts the file at fromPath, which file holds open from
// PlatformCreateFileForWriting, in the place of toPath in one step, and closes file. The file put
// in place keeps the permission bits of the one it replaces. A toPath that is read-only or not a
// regular file is refused. On failure the file at fromPath is removed and toPath is left as it was.
bool PlatformReplaceFile(PlatformFile file, const char* fromPath, const char* toPath);

// Removes the file at path and closes file, which holds it open (or is null). The file is removed
// while still held, so a second program can never lose a file it has just made under that name.
bool PlatformDeleteFile(PlatformFile file, const char* path);

// ---- Problems ----

// Called by the picture loader when a picture cannot be loaded, with a line saying which and why.
// The Linux program writes it to standard error; the Windows program, which has no console,
// drops it.
void PlatformReportProblem(const char* text);

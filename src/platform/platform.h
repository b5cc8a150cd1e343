// The one contract between the portable core and the operating system. It owns its vocabulary
// (key codes, events, the pixel format) and includes nothing from the core; src/platform/win32
// (Win32 + WGL), src/platform/sdl (SDL2) and src/platform/web (Emscripten) each implement every
// function here, the last two with the file calls of src/platform/posix.
#pragma once

#include <cstdint>

// ---- Pixel format ----

// The pixel format that every window asks for, laid out field for field as Win32's
// PIXELFORMATDESCRIPTOR (40 bytes). Filled once by FillPixelFormatRequest and handed to every
// PlatformOpenWindow.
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

// ---- The core, as the back ends call it ----

// The program: start-up and main loop. Each back end's entry point calls it; it returns the
// process exit code.
int ZulMain();

// ---- Key vocabulary ----

// Virtual-key codes, numbered as Win32 numbers them. Letters and digits are their ASCII capitals
// and digits ('A'..'Z', '0'..'9').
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
    VKEY_F6 = 117,
    VKEY_F7 = 118,
    VKEY_F8 = 119,
    VKEY_F9 = 120,
    VKEY_OEM_4 = 219,  // [ on common layouts: the first key right of P
    VKEY_OEM_6 = 221,  // ] on common layouts: the second key right of P
};

// ---- Events ----

enum PlatformEventKind : uint8_t {
    EVENT_OTHER,         // a message the core has no use for (still counts as "the last message")
    EVENT_QUIT,          // the quit message; Code is the code given to PlatformPostQuit
    EVENT_CLOSE,         // the window was asked to close
    EVENT_ACTIVATE,      // activation changed; Minimised tells whether the window is minimised
    EVENT_KEY_DOWN,      // Key went down (auto-repeat sends more)
    EVENT_KEY_UP,        // Key came up
    EVENT_CHAR,          // the character a key press made (as TranslateMessage makes it); Code is it
    EVENT_MOUSE_MOVE,    // X, Y: cursor in client pixels, each 0..65535
    EVENT_MOUSE_BUTTON,  // a button went down or up; nothing of it is kept
    EVENT_CONTEXT_RESTORED,  // the GL context came back empty after the system took it away
                             // (the browser's lost WebGL context): reopen the window for it
};

struct PlatformEvent {
    PlatformEventKind Kind;
    int32_t Key;     // virtual-key code, for key events
    int32_t X, Y;    // client pixels, for EVENT_MOUSE_MOVE
    bool Minimised;  // for EVENT_ACTIVATE
    uintptr_t Code;  // the native message's parameter (Win32 wParam): the program's exit code is
                     // the Code of the last event taken off the queue (27 after Escape's
                     // character event, 0 after the quit event that a close request posts)
};

// The core's window procedure; a back end calls it for every event meant for the window, also
// from inside platform calls that deliver events straight to the window (window creation,
// showing, moving), as Win32 does.
typedef void (*PlatformEventHandler)(const PlatformEvent& event);

// ---- Window and GL context ----

// Called by OpenRenderWindow: window of client size width x height at (0, 0) with a crosshair
// cursor, pixel format from `format`, GL context made current, shown and focused; `handler`
// receives the window's events. The back end keeps its own handles; on false nothing it created
// is still held, and PlatformReportFailure can tell what the window system said.
bool PlatformOpenWindow(const char* title, int32_t width, int32_t height, const PixelFormatRequest& format,
                        PlatformEventHandler handler);

// Called by CloseRenderWindow. Releases the context, the device context, the window and the
// class, whichever are held. Failures are ignored.
void PlatformCloseWindow();

// Called by the main loop and the map transfers after PresentFrame: shows the back buffer.
void PlatformSwapBuffers();

// ---- Message queue ----

// Called by the main loop: takes one waiting message off the queue if there is one (false when
// the queue is empty). The quit message comes back as EVENT_QUIT and goes nowhere else; any other
// is delivered to the handler (a key press also queues its character event, as TranslateMessage
// does). *taken is the taken message's event. Messages that Win32 sends to the window rather than
// posting (activation, size) reach the handler on the way and are never taken.
bool PlatformTakeEvent(PlatformEvent* taken);

// Called by the core's window procedure on a close request: queues EVENT_QUIT with this Code.
void PlatformPostQuit(int32_t code);

// ---- Live input, cursor, window position and pauses ----

// Called by the commands and by the mouse steering: true while the key or mouse button with this
// virtual-key code is down at this moment, whatever the queue holds, but only while the
// program's own window has the keyboard focus (keys typed into other programs are theirs).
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
// Paths that the system gives back (PlatformFollowLinks) are in the system's own form, may hold
// any character, in UTF-8 (a backslash is a character of a name on Linux), and every call takes
// them as they are.
// Only regular files are read or written: a directory, FIFO, device or socket is refused as a
// missing file is, and no call ever waits on one.

typedef void* PlatformFile;  // null when an open failed

constexpr int32_t PLATFORM_PATH_SIZE = 1024;  // the longest path, with its NUL, that any call takes

// The one byte of a new file that its saver locks, far past any data so that the lock never
// stands in the way of a write. The same in every program: the Linux program's record lock and
// the Windows program's LockFileEx (a record lock too under Wine) meet on it.
constexpr int64_t PLATFORM_SAVE_LOCK_OFFSET = int64_t{1} << 62;

// What PlatformExamineFile finds at a path.
enum PlatformFileKind : int32_t {
    FILE_KIND_MISSING,      // nothing there; a symbolic link to nothing counts as missing
    FILE_KIND_WRITABLE,     // a regular file that this user may open for writing
    FILE_KIND_READ_ONLY,    // a regular file that this user may not write, or with no write bit
    FILE_KIND_NOT_REGULAR,  // a directory, FIFO, device or socket
    FILE_KIND_UNREACHABLE,  // something that cannot be examined (no permission on its folder)
};

// Called by the map save before it writes anything, and by the picture loader to say why a file
// could not be opened: what the path names, following symbolic links.
PlatformFileKind PlatformExamineFile(const char* path);

// Called by the map save: the path of the file that path names once symbolic links are followed
// (path itself when it is no link, or names nothing), in the system's form. False if it does not
// fit into targetSize bytes, or when path is a link that this system cannot follow (under Wine,
// a link that leads nowhere), or that is not followed for safety: a link that another user may
// have made in a folder that all may write (as the kernel's fs.protected_symlinks decides; the
// Linux program says so on standard error).
bool PlatformFollowLinks(const char* path, char* target, int32_t targetSize);

// Opens an existing regular file for reading only; never creates one. A saver may still put a new
// file in its place meanwhile (the reader keeps reading the old one), in every program.
PlatformFile PlatformOpenFileForReading(const char* path);

// Creates the file new and empty, for writing only, and holds it for this program alone until it
// is closed, replaced or deleted: no other saver, in either desktop program, can hold it meanwhile.
// A regular file with no other name that is already there and that nobody holds (left by a save
// that was killed) is removed first, never written through. Null, with whatever is at the name
// left as it was, when another program holds the file there, or it is a link, a file with more
// than one name, or no regular file (the Linux program says which on standard error). Where the
// file system keeps no locks the file is still made, unguarded, and the Linux program says so.
// replaced is the open file that the new one is to replace, or null when there is none: then the
// new file gets the rights that the system gives any new file; otherwise nobody but this user
// may open it until PlatformReplaceFile gives it the rights of the file it replaces.
PlatformFile PlatformCreateFileForWriting(const char* path, PlatformFile replaced);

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

// Called by the map save: copies the bytes of from past offset to the same offsets of into, which
// must be at least offset bytes long, and makes into as long as from. The holes of a sparse file
// (ranges that the system keeps no data for) stay holes, so that a tail of holes costs neither
// time nor disk space. False on a failed read or write.
bool PlatformCopyFileTail(PlatformFile from, PlatformFile into, int64_t offset);

// Pushes everything written so far to the disk; false on failure.
bool PlatformFlushFile(PlatformFile file);

void PlatformCloseFile(PlatformFile file);

// Called at the end of a map save: puts the file at fromPath, which file holds open from
// PlatformCreateFileForWriting, in the place of toPath in one step, and closes file. Only the held
// file is moved, never another that has taken its name at fromPath. The file put in place takes
// over the rights of the one it replaces and never gives anyone more: on Linux its owner and
// group where this user may give them, its permission bits without set-id and sticky bits, its
// access list and its user extended attributes (what cannot be carried over is said on standard
// error, and its rights are narrowed instead); on Windows its attributes and its access list, as
// ReplaceFileW keeps them. A toPath that is read-only, a link or not a regular file
// is refused. On failure the held file is removed and toPath is left as it was.
bool PlatformReplaceFile(PlatformFile file, const char* fromPath, const char* toPath);

// Removes the file at path and closes file, which holds it open (or is null; then whatever file
// is at path). The held file is removed while still held, never another that has taken its name,
// so a second program can never lose a file it has just made under that name.
bool PlatformDeleteFile(PlatformFile file, const char* path);

// ---- Problems ----

// Called by the start-up, and by a zoom change that cannot reopen the window, just before the
// program ends with exit code 1: names the reason where the platform has a place for it
// ("cannot open a window"), adding what the window system said about the last failed open.
void PlatformReportFailure(const char* reason);

// Called by the picture loader when a picture cannot be loaded, with a line saying which and why.
// The Linux program writes it to standard error, the browser program to the browser's console;
// the Windows program, which has no console, drops it.
void PlatformReportProblem(const char* text);

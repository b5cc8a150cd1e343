// Test set-up: the long-lived buffers allocated once, AppState put back to its start values,
// and a real render window with a current GL context (under Xvfb in the test runs).
#pragma once

// Allocates the texture table, world and image buffers the first time; afterwards puts every
// AppState setting and view field back to its start value, keeping buffers and window.
// Also resets the scripted input. Grids and pools keep their content.
void ResetAppForTest();

// Opens the render window at this zoom if none is open (or reopens it at another zoom).
// False when no GL window could be opened (no display).
bool EnsureTestWindow(int zoom = 1);

// Makes the render window this size, as a desktop would, and takes the waiting events as the
// main loop does until SDL tells the new size. False when the window never took it.
bool ResizeTestWindow(int width, int height);

// Copies FrameBuffer pixel (x, y) into rgba[4].
void FrameBufferPixel(int x, int y, unsigned char rgba[4]);

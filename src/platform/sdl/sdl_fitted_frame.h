// The frame of a window that the desktop made another size than asked for (a tiling
// compositor's tile, a maximise, a resize): the core draws at the asked-for client size into a
// framebuffer object, and each swap scales that picture into the window, fitted and centred on
// black (picture_fit.h). A window of the asked size is drawn into directly, as it always was.
#pragma once

#include <SDL.h>

#include <cstdint>

// Called when a window's GL context has just been made current, with the client size asked for.
void StartFittedFrame(int32_t width, int32_t height);

// Called after the window is shown and after every swap, so that a frame is never split between
// the two: the core's next frame goes into the framebuffer object while the window's drawable
// size differs from the asked one, else into the window. Without framebuffer objects (a GL older
// than 3.0 without ARB_framebuffer_object) it always goes into the window.
void ChooseFrameTarget(SDL_Window* window);

// Called just before the swap: while the frame is off-screen, draws it into the window's back
// buffer, scaled nearest-neighbour into its fitted place, the rest black.
void ShowFittedFrame(SDL_Window* window);

// Whether the core's frames go into the framebuffer object now.
bool FrameIsFitted();

// Called before the window's context is deleted, with it still current: frees the framebuffer
// object.
void EndFittedFrame();

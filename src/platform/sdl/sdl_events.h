// SDL events turned into the core's events, queued until the main loop takes them: the SDL back
// end's counterpart of Win32's message queue and TranslateMessage.
#pragma once

#include <SDL.h>

#include <cstdint>

#include "platform/event_queue.h"
#include "platform/platform.h"

constexpr int MAX_HELD_KEY_UPS = 64;

// What the translation remembers between events.
struct SdlEventTranslator {
    int32_t ClientWidth, ClientHeight;  // the client area asked for, in which the core takes positions
    int32_t WindowWidth, WindowHeight;  // the window as the desktop made it: motion outside it is not passed on
    bool Minimised;  // minimised or unmapped, until restored or shown again
    // Key-ups wait for the next other event: SDL makes up key-ups for every held key when the
    // window loses the focus, just ahead of the focus-lost event, and those are dropped.
    PlatformEvent HeldKeyUps[MAX_HELD_KEY_UPS];
    int HeldKeyUpCount;
};

// Queues the core's events for one SDL event.
void TranslateSdlEvent(SdlEventTranslator& translator, const SDL_Event& event, PlatformEventQueue& queue);

// SDL's queue is empty: the key-ups still held back came from real releases.
void EndSdlEventBatch(SdlEventTranslator& translator, PlatformEventQueue& queue);

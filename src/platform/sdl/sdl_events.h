// SDL events turned into the core's events, and the queue that holds them until the main loop
// takes them: the SDL back end's counterpart of Win32's message queue and TranslateMessage.
#pragma once

#include <SDL.h>

#include <cstdint>

#include "platform/platform.h"

constexpr int EVENT_QUEUE_CAPACITY = 1024;

struct SdlEventQueue {
    PlatformEvent Events[EVENT_QUEUE_CAPACITY];
    int Head;  // index of the oldest event
    int Count;
};

// A full queue drops the new event, as Win32's does.
void QueueEvent(SdlEventQueue& queue, const PlatformEvent& event);

// Takes the oldest event. A key press queues its character event next, as TranslateMessage does
// when the key's message is dispatched.
bool TakeQueuedEvent(SdlEventQueue& queue, PlatformEvent* taken);

constexpr int MAX_HELD_KEY_UPS = 64;

// What the translation remembers between events.
struct SdlEventTranslator {
    int32_t Width, Height;  // the client area: motion outside it is not passed on
    bool Minimised;         // minimised or unmapped, until restored or shown again
    // Key-ups wait for the next other event: SDL makes up key-ups for every held key when the
    // window loses the focus, just ahead of the focus-lost event, and those are dropped.
    PlatformEvent HeldKeyUps[MAX_HELD_KEY_UPS];
    int HeldKeyUpCount;
};

// Queues the core's events for one SDL event.
void TranslateSdlEvent(SdlEventTranslator& translator, const SDL_Event& event, SdlEventQueue& queue);

// SDL's queue is empty: the key-ups still held back came from real releases.
void EndSdlEventBatch(SdlEventTranslator& translator, SdlEventQueue& queue);

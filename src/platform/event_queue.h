// The queue of the core's events that a back end keeps for its window until the main loop takes
// them, as Win32 keeps its message queue; the SDL and the web back ends share it.
#pragma once

#include "platform/platform.h"

constexpr int EVENT_QUEUE_CAPACITY = 1024;

struct PlatformEventQueue {
    PlatformEvent Events[EVENT_QUEUE_CAPACITY];
    int Head;  // index of the oldest event
    int Count;
};

// An event of this kind whose Code (the native message's parameter) is `code`, nothing else set.
PlatformEvent MakeEvent(PlatformEventKind kind, uintptr_t code);

// An activation event with Code packed as Win32's wParam: active or not in the low word, the
// minimised flag in the high word.
PlatformEvent MakeActivationEvent(bool active, bool minimised);

// A key going down or up, as Win32 sends it: Alt, keys pressed with Alt, and F10 are system
// keys, whose messages (EVENT_OTHER) never reach the core's key state.
PlatformEvent MakeKeyEvent(int32_t virtualKey, bool down, bool altHeld);

// A full queue drops the new event, as Win32's does.
void QueueEvent(PlatformEventQueue& queue, const PlatformEvent& event);

// Takes the oldest event. A key press queues its character event next, as TranslateMessage does
// when the key's message is dispatched.
bool TakeQueuedEvent(PlatformEventQueue& queue, PlatformEvent* taken);

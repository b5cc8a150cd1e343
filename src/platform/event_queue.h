// The queue of the core's events that a back end keeps for its window until the main loop takes
// them, as Win32 keeps its message queue; the SDL and the web back ends share it.
#pragma once

#include <cstdint>

#include "platform/platform.h"

constexpr int EVENT_QUEUE_CAPACITY = 1024;

struct QueuedEvent {
    PlatformEvent Event;
    bool Sent;  // Win32 sends it to the window procedure rather than posting it to the queue
};

struct PlatformEventQueue {
    QueuedEvent Entries[EVENT_QUEUE_CAPACITY];
    int Head;  // index of the oldest event
    int Count;
};

// An event of this kind whose Code (the native message's parameter) is `code`, nothing else set.
PlatformEvent MakeEvent(PlatformEventKind kind, uintptr_t code);

// An activation event with Code packed as Win32's wParam: active or not in the low word, the
// minimised flag in the high word.
PlatformEvent MakeActivationEvent(bool active, bool minimised);

// Win32's MK_ flags, with which its mouse messages carry the held buttons in wParam (the Code).
constexpr uintptr_t MOUSE_FLAG_LEFT = 0x01;
constexpr uintptr_t MOUSE_FLAG_RIGHT = 0x02;
constexpr uintptr_t MOUSE_FLAG_MIDDLE = 0x10;

// A mouse move as WM_MOUSEMOVE packs it: x and y in client pixels as the two 16-bit words of
// lParam (so each 0..65535), the held buttons' MOUSE_FLAG_ bits as the Code.
PlatformEvent MakeMouseMoveEvent(int32_t x, int32_t y, uintptr_t buttonFlags);

// A mouse button going down or up, with MOUSE_FLAG_ bits as its Code.
PlatformEvent MakeMouseButtonEvent(uintptr_t buttonFlags);

// A key going down or up, as Win32 sends it: Alt, keys pressed with Alt, and F10 are system
// keys, whose messages (EVENT_OTHER) never reach the core's key state.
PlatformEvent MakeKeyEvent(int32_t virtualKey, bool down, bool altHeld);

// A message that Win32 posts to the queue (keys, characters, the mouse, the quit message). A full
// queue drops the new event, as Win32's does.
void QueueEvent(PlatformEventQueue& queue, const PlatformEvent& event);

// A message that Win32 sends straight to the window procedure instead (activation, size): it
// reaches the handler in its turn but is never taken as the main loop's message, so it cannot
// become the last message, whose Code is the exit code.
void QueueSentEvent(PlatformEventQueue& queue, const PlatformEvent& event);

// A back end's PlatformTakeEvent, as Win32's PeekMessage, TranslateMessage and DispatchMessage
// together: hands each sent event to handler as its turn comes, then takes the oldest posted one
// into *taken, queues its character event next if it is a key press that makes one, and hands it
// to handler unless it is the quit event. False when no posted event waits.
bool TakeTranslateAndDispatch(PlatformEventQueue& queue, PlatformEventHandler handler, PlatformEvent* taken);

// The back ends' queue of the core's events: posted and sent events, and the character events
// of TranslateMessage.
#include "platform/event_queue.h"

#include "platform/platform.h"

// Builds events in the core's form and holds them in a ring of fixed size until they are taken.
// The other Make functions start from MakeEvent, which zeroes what they don't set. QueueEvent and
// QueueSentEvent differ only in the Sent mark, which decides whether TakeTranslateAndDispatch
// returns an event to its caller or only hands it to the handler. All state lies in the caller's
// PlatformEventQueue.
PlatformEvent MakeEvent(PlatformEventKind kind, uintptr_t code) {
    PlatformEvent event = {};
    event.Kind = kind;
    event.Code = code;
    return event;
}

PlatformEvent MakeActivationEvent(bool active, bool minimised) {
    PlatformEvent event = MakeEvent(EVENT_ACTIVATE, (minimised ? 0x10000u : 0u) | (active ? 1u : 0u));
    event.Minimised = minimised;
    return event;
}

PlatformEvent MakeMouseMoveEvent(int32_t x, int32_t y, uintptr_t buttonFlags) {
    PlatformEvent event = MakeEvent(EVENT_MOUSE_MOVE, buttonFlags);
    // Keeps the low 16 bits, so a position left of the window comes out large, not negative: -5
    // becomes 65531.
    event.X = x & 0xFFFF;
    event.Y = y & 0xFFFF;
    return event;
}

PlatformEvent MakeMouseButtonEvent(uintptr_t buttonFlags) { return MakeEvent(EVENT_MOUSE_BUTTON, buttonFlags); }

static bool IsSystemKey(int32_t virtualKey, bool altHeld) {
    constexpr int32_t VKEY_ALT = 18;
    constexpr int32_t VKEY_F10 = 121;
    return altHeld || virtualKey == VKEY_ALT || virtualKey == VKEY_F10;
}

PlatformEvent MakeKeyEvent(int32_t virtualKey, bool down, bool altHeld) {
    // The system-key test comes first, so press and release both become EVENT_OTHER and no
    // character follows.
    const PlatformEventKind kind = IsSystemKey(virtualKey, altHeld) ? EVENT_OTHER : down ? EVENT_KEY_DOWN : EVENT_KEY_UP;
    PlatformEvent event = MakeEvent(kind, static_cast<uintptr_t>(virtualKey));
    event.Key = virtualKey;
    return event;
}

static void Append(PlatformEventQueue& queue, const PlatformEvent& event, bool sent) {
    if (queue.Count == EVENT_QUEUE_CAPACITY) return;
    // The first free entry, wrapping past the end: Head 1020 and Count 10 give index 6.
    queue.Entries[(queue.Head + queue.Count) % EVENT_QUEUE_CAPACITY] = {event, sent};
    queue.Count++;
}

void QueueEvent(PlatformEventQueue& queue, const PlatformEvent& event) { Append(queue, event, false); }

void QueueSentEvent(PlatformEventQueue& queue, const PlatformEvent& event) { Append(queue, event, true); }

static void QueueEventFirst(PlatformEventQueue& queue, const PlatformEvent& event) {
    if (queue.Count == EVENT_QUEUE_CAPACITY) return;
    // Steps Head back by one without going negative: 0 becomes 1023.
    queue.Head = (queue.Head + EVENT_QUEUE_CAPACITY - 1) % EVENT_QUEUE_CAPACITY;
    queue.Entries[queue.Head] = {event, false};
    queue.Count++;
}

// Needs Count above 0. Returns a copy, since the freed entry may be reused at once.
static QueuedEvent TakeOldest(PlatformEventQueue& queue) {
    const QueuedEvent oldest = queue.Entries[queue.Head];
    queue.Head = (queue.Head + 1) % EVENT_QUEUE_CAPACITY;
    queue.Count--;
    return oldest;
}

// The character TranslateMessage makes from a key-down, for the keys that have one (letters as
// typed without Shift).
static int32_t CharacterForKey(int32_t virtualKey) {
    if (virtualKey == 8 || virtualKey == 9 || virtualKey == 13 || virtualKey == 27 || virtualKey == 32) return virtualKey;
    if (virtualKey >= '0' && virtualKey <= '9') return virtualKey;
    // 'A' (65) becomes 'a' (97).
    if (virtualKey >= 'A' && virtualKey <= 'Z') return virtualKey - 'A' + 'a';
    return 0;
}

bool TakeTranslateAndDispatch(PlatformEventQueue& queue, PlatformEventHandler handler, PlatformEvent* taken) {
    while (queue.Count > 0) {
        const QueuedEvent oldest = TakeOldest(queue);
        if (oldest.Sent) {
            // The entry is already out of the ring, so the handler may queue further events.
            if (handler) handler(oldest.Event);
            continue;
        }
        *taken = oldest.Event;
        if (taken->Kind == EVENT_KEY_DOWN) {
            const int32_t character = CharacterForKey(taken->Key);
            // Goes ahead of events already waiting, and before the handler runs. TakeOldest has
            // just freed an entry, so there is room.
            if (character != 0) QueueEventFirst(queue, MakeEvent(EVENT_CHAR, static_cast<uintptr_t>(character)));
        }
        if (taken->Kind != EVENT_QUIT && handler) handler(*taken);
        return true;
    }
    // Sent events may have been handled by now, but *taken is unchanged.
    return false;
}

// SDL events turned into the core's events, as Win32 would send the window its messages.
#include "platform/sdl/sdl_events.h"

#include "platform/sdl/sdl_keys.h"

constexpr int32_t VKEY_ALT = 18;
constexpr int32_t VKEY_F10 = 121;

void QueueEvent(SdlEventQueue& queue, const PlatformEvent& event) {
    if (queue.Count == EVENT_QUEUE_CAPACITY) return;
    queue.Events[(queue.Head + queue.Count) % EVENT_QUEUE_CAPACITY] = event;
    queue.Count++;
}

static void QueueEventFirst(SdlEventQueue& queue, const PlatformEvent& event) {
    if (queue.Count == EVENT_QUEUE_CAPACITY) return;
    queue.Head = (queue.Head + EVENT_QUEUE_CAPACITY - 1) % EVENT_QUEUE_CAPACITY;
    queue.Events[queue.Head] = event;
    queue.Count++;
}

// The character TranslateMessage makes from a key-down, for the keys that have one (letters as
// typed without Shift).
static int32_t CharacterForKey(int32_t virtualKey) {
    if (virtualKey == 8 || virtualKey == 9 || virtualKey == 13 || virtualKey == 27 || virtualKey == 32) return virtualKey;
    if (virtualKey >= '0' && virtualKey <= '9') return virtualKey;
    if (virtualKey >= 'A' && virtualKey <= 'Z') return virtualKey - 'A' + 'a';
    return 0;
}

bool TakeQueuedEvent(SdlEventQueue& queue, PlatformEvent* taken) {
    if (queue.Count == 0) return false;
    *taken = queue.Events[queue.Head];
    queue.Head = (queue.Head + 1) % EVENT_QUEUE_CAPACITY;
    queue.Count--;
    if (taken->Kind == EVENT_KEY_DOWN) {
        const int32_t character = CharacterForKey(taken->Key);
        if (character != 0) {
            PlatformEvent typed = {};
            typed.Kind = EVENT_CHAR;
            typed.Code = static_cast<uintptr_t>(character);
            QueueEventFirst(queue, typed);
        }
    }
    return true;
}

static PlatformEvent MakeEvent(PlatformEventKind kind, uintptr_t code) {
    PlatformEvent event = {};
    event.Kind = kind;
    event.Code = code;
    return event;
}

// Win32's mouse messages carry the held buttons as MK_ flags.
static uintptr_t MouseButtonFlags(uint32_t buttons) {
    uintptr_t flags = 0;
    if (buttons & SDL_BUTTON_LMASK) flags |= 0x01;
    if (buttons & SDL_BUTTON_RMASK) flags |= 0x02;
    if (buttons & SDL_BUTTON_MMASK) flags |= 0x10;
    return flags;
}

static void ReleaseHeldKeyUps(SdlEventTranslator& translator, SdlEventQueue& queue) {
    for (int k = 0; k < translator.HeldKeyUpCount; k++) QueueEvent(queue, translator.HeldKeyUps[k]);
    translator.HeldKeyUpCount = 0;
}

static void TranslateKey(SdlEventTranslator& translator, const SDL_KeyboardEvent& key, SdlEventQueue& queue) {
    const int32_t virtualKey = VirtualKeyFor(key.keysym.scancode, key.keysym.sym);
    if (virtualKey == 0) return;
    const bool down = key.type == SDL_KEYDOWN;
    // Alt, keys pressed with Alt, and F10 arrive as system keys and never reach KeyState.
    const bool systemKey = virtualKey == VKEY_ALT || virtualKey == VKEY_F10 || (key.keysym.mod & KMOD_ALT);
    PlatformEvent event = MakeEvent(systemKey ? EVENT_OTHER : down ? EVENT_KEY_DOWN : EVENT_KEY_UP,
                                    static_cast<uintptr_t>(virtualKey));
    event.Key = virtualKey;
    if (down || systemKey) {
        QueueEvent(queue, event);
    } else if (translator.HeldKeyUpCount < MAX_HELD_KEY_UPS) {
        translator.HeldKeyUps[translator.HeldKeyUpCount++] = event;
    } else {
        ReleaseHeldKeyUps(translator, queue);
        QueueEvent(queue, event);
    }
}

static void QueueActivation(const SdlEventTranslator& translator, bool focused, SdlEventQueue& queue) {
    // Win32's wParam: active or not in the low word, the minimised flag in the high word.
    PlatformEvent event = MakeEvent(EVENT_ACTIVATE, (translator.Minimised ? 0x10000u : 0u) | (focused ? 1u : 0u));
    event.Minimised = translator.Minimised;
    QueueEvent(queue, event);
}

static void TranslateWindowEvent(SdlEventTranslator& translator, const SDL_WindowEvent& window, SdlEventQueue& queue) {
    switch (window.event) {
    case SDL_WINDOWEVENT_MINIMIZED:
    case SDL_WINDOWEVENT_HIDDEN:
        translator.Minimised = true;
        QueueActivation(translator, false, queue);
        break;
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_SHOWN:
        translator.Minimised = false;
        QueueActivation(translator, true, queue);
        break;
    case SDL_WINDOWEVENT_FOCUS_GAINED: QueueActivation(translator, true, queue); break;
    case SDL_WINDOWEVENT_FOCUS_LOST: QueueActivation(translator, false, queue); break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        translator.Width = window.data1;
        translator.Height = window.data2;
        QueueEvent(queue, MakeEvent(EVENT_OTHER, 0));
        break;
    case SDL_WINDOWEVENT_CLOSE: QueueEvent(queue, MakeEvent(EVENT_CLOSE, 0)); break;
    default: break;
    }
}

// As on Win32, where nothing captures the mouse, only positions inside the client area arrive.
static void TranslateMotion(const SdlEventTranslator& translator, const SDL_MouseMotionEvent& motion, SdlEventQueue& queue) {
    if (motion.x < 0 || motion.y < 0 || motion.x >= translator.Width || motion.y >= translator.Height) return;
    PlatformEvent event = MakeEvent(EVENT_MOUSE_MOVE, MouseButtonFlags(motion.state));
    event.X = motion.x;
    event.Y = motion.y;
    QueueEvent(queue, event);
}

void TranslateSdlEvent(SdlEventTranslator& translator, const SDL_Event& event, SdlEventQueue& queue) {
    if (event.type == SDL_KEYUP) {
        TranslateKey(translator, event.key, queue);
        return;
    }
    const bool focusLost = event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_FOCUS_LOST;
    if (focusLost) {
        translator.HeldKeyUpCount = 0;  // made up by SDL, not released by the user
    } else {
        ReleaseHeldKeyUps(translator, queue);
    }
    switch (event.type) {
    case SDL_KEYDOWN: TranslateKey(translator, event.key, queue); break;
    case SDL_MOUSEMOTION: TranslateMotion(translator, event.motion, queue); break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        QueueEvent(queue, MakeEvent(EVENT_MOUSE_BUTTON, MouseButtonFlags(SDL_BUTTON(event.button.button))));
        break;
    case SDL_WINDOWEVENT: TranslateWindowEvent(translator, event.window, queue); break;
    case SDL_QUIT: QueueEvent(queue, MakeEvent(EVENT_CLOSE, 0)); break;  // e.g. the process was asked to end
    default: break;
    }
}

void EndSdlEventBatch(SdlEventTranslator& translator, SdlEventQueue& queue) { ReleaseHeldKeyUps(translator, queue); }

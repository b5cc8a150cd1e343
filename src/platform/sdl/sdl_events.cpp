// SDL events turned into the core's events, as Win32 would send the window its messages.
#include "platform/sdl/sdl_events.h"

#include "platform/event_queue.h"
#include "platform/platform.h"
#include "platform/sdl/picture_fit.h"
#include "platform/sdl/sdl_keys.h"

static uintptr_t MouseButtonFlags(uint32_t buttons) {
    uintptr_t flags = 0;
    if (buttons & SDL_BUTTON_LMASK) flags |= MOUSE_FLAG_LEFT;
    if (buttons & SDL_BUTTON_RMASK) flags |= MOUSE_FLAG_RIGHT;
    if (buttons & SDL_BUTTON_MMASK) flags |= MOUSE_FLAG_MIDDLE;
    return flags;
}

static void ReleaseHeldKeyUps(SdlEventTranslator& translator, PlatformEventQueue& queue) {
    for (int k = 0; k < translator.HeldKeyUpCount; k++) QueueEvent(queue, translator.HeldKeyUps[k]);
    translator.HeldKeyUpCount = 0;
}

static void TranslateKey(SdlEventTranslator& translator, const SDL_KeyboardEvent& key, PlatformEventQueue& queue) {
    const int32_t virtualKey = VirtualKeyFor(key.keysym.scancode, key.keysym.sym);
    if (virtualKey == 0) return;
    const bool down = key.type == SDL_KEYDOWN;
    const PlatformEvent event = MakeKeyEvent(virtualKey, down, (key.keysym.mod & KMOD_ALT) != 0);
    if (down || event.Kind == EVENT_OTHER) {  // only the key state's key-ups are held back
        QueueEvent(queue, event);
    } else if (translator.HeldKeyUpCount < MAX_HELD_KEY_UPS) {
        translator.HeldKeyUps[translator.HeldKeyUpCount++] = event;
    } else {
        ReleaseHeldKeyUps(translator, queue);
        QueueEvent(queue, event);
    }
}

// Win32 sends activation and size messages to the window rather than posting them.
static void QueueActivation(const SdlEventTranslator& translator, bool focused, PlatformEventQueue& queue) {
    QueueSentEvent(queue, MakeActivationEvent(focused, translator.Minimised));
}

static void TranslateWindowEvent(SdlEventTranslator& translator, const SDL_WindowEvent& window, PlatformEventQueue& queue) {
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
        translator.WindowWidth = window.data1;
        translator.WindowHeight = window.data2;
        QueueSentEvent(queue, MakeEvent(EVENT_OTHER, 0));
        break;
    case SDL_WINDOWEVENT_CLOSE: QueueEvent(queue, MakeEvent(EVENT_CLOSE, 0)); break;
    default: break;
    }
}

// As on Win32, where nothing captures the mouse, only positions inside the window arrive. Each is
// passed on as the client position that it points at in the picture, which a window of another
// size than asked shows fitted into it (picture_fit.h); on the black bars beside the picture, as
// the picture's nearest edge.
static void TranslateMotion(const SdlEventTranslator& translator, const SDL_MouseMotionEvent& motion, PlatformEventQueue& queue) {
    if (motion.x < 0 || motion.y < 0 || motion.x >= translator.WindowWidth || motion.y >= translator.WindowHeight) return;
    const PictureFit fit = FitPicture(translator.ClientWidth, translator.ClientHeight, translator.WindowWidth, translator.WindowHeight);
    const int32_t x = PicturePixelAt(motion.x, fit.Left, fit.Width, translator.ClientWidth);
    const int32_t y = PicturePixelAt(motion.y, fit.Top, fit.Height, translator.ClientHeight);
    QueueEvent(queue, MakeMouseMoveEvent(x, y, MouseButtonFlags(motion.state)));
}

void TranslateSdlEvent(SdlEventTranslator& translator, const SDL_Event& event, PlatformEventQueue& queue) {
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
        QueueEvent(queue, MakeMouseButtonEvent(MouseButtonFlags(SDL_BUTTON(event.button.button))));
        break;
    case SDL_WINDOWEVENT: TranslateWindowEvent(translator, event.window, queue); break;
    case SDL_QUIT: QueueEvent(queue, MakeEvent(EVENT_CLOSE, 0)); break;  // e.g. the process was asked to end
    default: break;
    }
}

void EndSdlEventBatch(SdlEventTranslator& translator, PlatformEventQueue& queue) { ReleaseHeldKeyUps(translator, queue); }

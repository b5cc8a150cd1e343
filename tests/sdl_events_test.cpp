// The SDL back end's translation of SDL events into the core's events, fed with SDL event
// records as SDL delivers them, and handed to the core's window procedure as the main loop does.
#include <gtest/gtest.h>

#include <initializer_list>

#include "app/window.h"
#include "core/app_state.h"
#include "platform/event_queue.h"
#include "platform/platform.h"
#include "platform/sdl/sdl_events.h"
#include "support/gl_window.h"

static SDL_Event WindowEvent(SDL_WindowEventID id, int32_t data1 = 0, int32_t data2 = 0) {
    SDL_Event event = {};
    event.type = SDL_WINDOWEVENT;
    event.window.event = id;
    event.window.data1 = data1;
    event.window.data2 = data2;
    return event;
}

static SDL_Event KeyEvent(uint32_t type, SDL_Scancode scancode, SDL_Keycode keycode, uint16_t mod = KMOD_NONE) {
    SDL_Event event = {};
    event.type = type;
    event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.scancode = scancode;
    event.key.keysym.sym = keycode;
    event.key.keysym.mod = mod;
    return event;
}

static SDL_Event Motion(int32_t x, int32_t y) {
    SDL_Event event = {};
    event.type = SDL_MOUSEMOTION;
    event.motion.x = x;
    event.motion.y = y;
    event.motion.state = SDL_BUTTON_RMASK;
    return event;
}

// The translation of a fresh window of 960 x 720, as asked.
struct Translation {
    SdlEventTranslator Translator = {};
    PlatformEventQueue Queue = {};
    Translation() {
        Translator.ClientWidth = Translator.WindowWidth = 960;
        Translator.ClientHeight = Translator.WindowHeight = 720;
    }

    // One batch of SDL events, as one drain of SDL's queue brings them; every event it makes goes
    // to the window procedure. Returns the Code of the last event taken as the main loop's
    // message (which would be the exit code), or `before` when none is.
    uintptr_t Run(std::initializer_list<SDL_Event> events, uintptr_t before = 0) {
        for (const SDL_Event& event : events) TranslateSdlEvent(Translator, event, Queue);
        EndSdlEventBatch(Translator, Queue);
        uintptr_t lastCode = before;
        PlatformEvent taken;
        while (TakeTranslateAndDispatch(Queue, WindowProc, &taken)) lastCode = taken.Code;
        return lastCode;
    }
};

TEST(SdlEvents, MinimisedOrUnmappedWindowStaysInactiveUntilRestored) {
    const struct {
        const char* what;
        std::initializer_list<SDL_Event> events;
        uint8_t active;
    } steps[] = {
        {"focus lost to another window", {WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST)}, 1},
        {"minimised", {WindowEvent(SDL_WINDOWEVENT_MINIMIZED)}, 0},
        {"then the focus lost", {WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST)}, 0},
        {"focus gained while minimised", {WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED)}, 0},
        {"restored", {WindowEvent(SDL_WINDOWEVENT_RESTORED)}, 1},
        {"focus gained", {WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED)}, 1},
        {"unmapped",
         {WindowEvent(SDL_WINDOWEVENT_HIDDEN), WindowEvent(SDL_WINDOWEVENT_MINIMIZED),
          WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST)},
         0},
        {"mapped again", {WindowEvent(SDL_WINDOWEVENT_SHOWN), WindowEvent(SDL_WINDOWEVENT_RESTORED)}, 1},
        {"hidden alone", {WindowEvent(SDL_WINDOWEVENT_HIDDEN), WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST)}, 0},
        {"shown alone", {WindowEvent(SDL_WINDOWEVENT_SHOWN), WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED)}, 1},
    };
    ResetAppForTest();
    Translation translation;
    for (const auto& step : steps) {
        translation.Run(step.events);
        EXPECT_EQ(App.AppActive, step.active) << step.what;
    }
}

// Win32 sends activation and size messages to the window procedure, so the main loop never takes
// them as its message and they cannot change the exit code: after Escape it stays 27.
TEST(SdlEvents, OnlyPostedEventsBecomeTheLastMessage) {
    const SDL_Event escape = KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_ESCAPE, SDLK_ESCAPE);
    const struct {
        const char* what;
        std::initializer_list<SDL_Event> events;
        uintptr_t lastCode;
    } cases[] = {
        {"Escape: its character", {escape}, 27},
        {"then the focus lost", {escape, WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST)}, 27},
        {"then the focus gained", {escape, WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED)}, 27},
        {"then minimised", {escape, WindowEvent(SDL_WINDOWEVENT_MINIMIZED)}, 27},
        {"then hidden and shown", {escape, WindowEvent(SDL_WINDOWEVENT_HIDDEN), WindowEvent(SDL_WINDOWEVENT_SHOWN)}, 27},
        {"then resized", {escape, WindowEvent(SDL_WINDOWEVENT_SIZE_CHANGED, 320, 240)}, 27},
        {"then a mouse move, which is posted", {escape, Motion(5, 6)}, 0x02},
    };
    for (const auto& step : cases) {
        ResetAppForTest();
        Translation translation;
        EXPECT_EQ(translation.Run(step.events, 1234), step.lastCode) << step.what;
    }
    // The sent events still reach the window procedure.
    ResetAppForTest();
    Translation translation;
    EXPECT_EQ(translation.Run({WindowEvent(SDL_WINDOWEVENT_MINIMIZED)}, 1234), 1234u) << "nothing taken";
    EXPECT_EQ(App.AppActive, 0);
}

TEST(SdlEvents, KeysFollowTheLayoutWhereWindowsVirtualKeysDo) {
    const struct {
        const char* what;
        SDL_Scancode scancode;
        SDL_Keycode keycode;
        uint16_t mod;
        int virtualKey;  // the KeyState entry the key sets; 0 for none
    } keys[] = {
        {"US M", SDL_SCANCODE_M, SDLK_m, KMOD_NONE, 'M'},
        {"AZERTY m, on the US ; key", SDL_SCANCODE_SEMICOLON, SDLK_m, KMOD_NONE, 'M'},
        {"AZERTY , on the US M key", SDL_SCANCODE_M, SDLK_COMMA, KMOD_NONE, 188},
        {"AZERTY a, on the US Q key", SDL_SCANCODE_Q, SDLK_a, KMOD_NONE, 'A'},
        {"QWERTZ z, on the US Y key", SDL_SCANCODE_Y, SDLK_z, KMOD_NONE, 'Z'},
        {"QWERTZ s", SDL_SCANCODE_S, SDLK_s, KMOD_NONE, 'S'},
        {"AZERTY 1 key types &", SDL_SCANCODE_1, SDLK_AMPERSAND, KMOD_NONE, '1'},
        {"AZERTY 2 key types é", SDL_SCANCODE_2, 0xE9, KMOD_NONE, '2'},
        {"AZERTY ^ right of P", SDL_SCANCODE_LEFTBRACKET, SDLK_CARET, KMOD_NONE, 219},
        {"AZERTY $ second right of P", SDL_SCANCODE_RIGHTBRACKET, SDLK_DOLLAR, KMOD_NONE, 221},
        {"QWERTZ ü right of P", SDL_SCANCODE_LEFTBRACKET, 0xFC, KMOD_NONE, 219},
        {"US [", SDL_SCANCODE_LEFTBRACKET, SDLK_LEFTBRACKET, KMOD_NONE, 219},
        {"Escape", SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, KMOD_NONE, 27},
        {"right Ctrl", SDL_SCANCODE_RCTRL, SDLK_RCTRL, KMOD_RCTRL, 17},
        {"F7", SDL_SCANCODE_F7, SDLK_F7, KMOD_NONE, 118},
        {"T with Alt is a system key", SDL_SCANCODE_T, SDLK_t, KMOD_LALT, 0},
        {"F10 is a system key", SDL_SCANCODE_F10, SDLK_F10, KMOD_NONE, 0},
        {"a key without a virtual key", SDL_SCANCODE_KP_5, SDLK_KP_5, KMOD_NONE, 0},
    };
    for (const auto& key : keys) {
        ResetAppForTest();
        Translation translation;
        translation.Run({KeyEvent(SDL_KEYDOWN, key.scancode, key.keycode, key.mod)});
        int set = 0;
        for (int k = 0; k < 256; k++) {
            if (App.KeyState[k]) set = set ? -1 : k;
        }
        EXPECT_EQ(set, key.virtualKey) << key.what << ": the KeyState entry set by the key-down";
        translation.Run({KeyEvent(SDL_KEYUP, key.scancode, key.keycode, key.mod)});
        if (key.virtualKey) {
            EXPECT_EQ(App.KeyState[key.virtualKey], 0) << key.what << ": its key-up";
        }
    }
}

TEST(SdlEvents, KeyDownIsFollowedByItsCharacter) {
    ResetAppForTest();
    Translation translation;
    TranslateSdlEvent(translation.Translator, KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_ESCAPE, SDLK_ESCAPE), translation.Queue);
    TranslateSdlEvent(translation.Translator, Motion(5, 6), translation.Queue);
    PlatformEvent taken;
    ASSERT_TRUE(TakeTranslateAndDispatch(translation.Queue, WindowProc, &taken));
    EXPECT_EQ(taken.Kind, EVENT_KEY_DOWN);
    ASSERT_TRUE(TakeTranslateAndDispatch(translation.Queue, WindowProc, &taken));
    EXPECT_EQ(taken.Kind, EVENT_CHAR);  // ahead of what came in after the key
    EXPECT_EQ(taken.Code, 27u);
    ASSERT_TRUE(TakeTranslateAndDispatch(translation.Queue, WindowProc, &taken));
    EXPECT_EQ(taken.Kind, EVENT_MOUSE_MOVE);
}

TEST(SdlEvents, OnlyPositionsInsideTheWindowArrive) {
    const struct {
        int32_t x, y;
        bool arrives;
    } moves[] = {
        {0, 0, true},      {959, 719, true},  {480, 360, true}, {960, 100, false}, {100, 720, false},
        {-1, 100, false},  {100, -1, false},  {-300, -5, false}, {70000, 3, false},
    };
    for (const auto& move : moves) {
        ResetAppForTest();
        App.MouseX = 7;
        App.MouseY = 8;
        Translation translation;
        translation.Run({Motion(move.x, move.y)});
        EXPECT_EQ(App.MouseX, move.arrives ? move.x : 7) << move.x << ", " << move.y;
        EXPECT_EQ(App.MouseY, move.arrives ? move.y : 8) << move.x << ", " << move.y;
    }
}

// In a window that the desktop made another size, the 960 x 720 picture is shown scaled into the
// largest 4:3 rectangle that fits, centred: a position counts where it points in that picture,
// and on the black bars beside it, at the picture's nearest edge.
TEST(SdlEvents, PositionsPointIntoTheFittedPicture) {
    const struct {
        const char* what;
        int32_t windowWidth, windowHeight;  // the window as the desktop made it
        int32_t x, y;
        bool arrives;
        int32_t clientX, clientY;
    } moves[] = {
        // 1200 x 600: the picture 800 x 600 from (200, 0), 1.2 window pixels a client pixel
        {"wider: the left bar's corner", 1200, 600, 0, 0, true, 0, 0},
        {"wider: the left bar", 1200, 600, 199, 300, true, 0, 360},
        {"wider: the picture's first pixel", 1200, 600, 200, 0, true, 0, 0},
        {"wider: the picture's middle", 1200, 600, 600, 300, true, 480, 360},
        {"wider: the picture's last pixel", 1200, 600, 999, 599, true, 959, 719},
        {"wider: the right bar", 1200, 600, 1000, 10, true, 959, 12},
        {"wider: the window's last pixel", 1200, 600, 1199, 599, true, 959, 719},
        {"wider: right of the window", 1200, 600, 1200, 10, false, 0, 0},
        {"wider: below the window", 1200, 600, 600, 600, false, 0, 0},
        // 900 x 1100: the picture 900 x 675 from (0, 212), 0.9375 window pixels a client pixel
        {"taller: the top bar", 900, 1100, 450, 0, true, 480, 0},
        {"taller: the picture's first pixel", 900, 1100, 0, 212, true, 0, 0},
        {"taller: the picture's second row", 900, 1100, 1, 213, true, 1, 1},
        {"taller: the picture's last pixel", 900, 1100, 899, 886, true, 959, 719},
        {"taller: the bottom bar", 900, 1100, 450, 887, true, 480, 719},
        {"taller: the window's last pixel", 900, 1100, 899, 1099, true, 959, 719},
        // 640 x 420: the picture 560 x 420 from (40, 0), 12/7 client pixels a window pixel
        {"smaller: the left bar", 640, 420, 39, 419, true, 0, 719},
        {"smaller: the picture's first pixel", 640, 420, 40, 0, true, 0, 0},
        {"smaller: the picture's second pixel", 640, 420, 41, 1, true, 2, 2},
        {"smaller: the picture's middle", 640, 420, 320, 210, true, 480, 360},
        {"smaller: the picture's last pixel", 640, 420, 599, 419, true, 959, 719},
        {"smaller: the right bar", 640, 420, 600, 0, true, 959, 0},
        // 320 x 240, a quarter of the asked size: 3 client pixels a window pixel, at its centre
        {"a third: the first pixel", 320, 240, 0, 0, true, 1, 1},
        {"a third: the last pixel", 320, 240, 319, 239, true, 958, 718},
        {"a third: right of the window", 320, 240, 400, 100, false, 0, 0},
    };
    for (const auto& move : moves) {
        ResetAppForTest();
        App.MouseX = App.MouseY = -1;
        Translation translation;
        translation.Run({WindowEvent(SDL_WINDOWEVENT_SIZE_CHANGED, move.windowWidth, move.windowHeight), Motion(move.x, move.y)});
        EXPECT_EQ(App.MouseX, move.arrives ? move.clientX : -1) << move.what;
        EXPECT_EQ(App.MouseY, move.arrives ? move.clientY : -1) << move.what;
    }
    // Back at the asked size, positions are the window's own again.
    ResetAppForTest();
    Translation translation;
    translation.Run({WindowEvent(SDL_WINDOWEVENT_SIZE_CHANGED, 1200, 600), WindowEvent(SDL_WINDOWEVENT_SIZE_CHANGED, 960, 720),
                     Motion(959, 1)});
    EXPECT_EQ(App.MouseX, 959);
    EXPECT_EQ(App.MouseY, 1);
}

// SDL makes up a key-up for every held key when the window loses the focus, just ahead of the
// focus-lost event; on Win32 no key-up reaches the window then, so the entry stays set.
TEST(SdlEvents, KeyUpsMadeUpForAFocusChangeAreDropped) {
    const SDL_Event f7Down = KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_F7, SDLK_F7);
    const SDL_Event f7Up = KeyEvent(SDL_KEYUP, SDL_SCANCODE_F7, SDLK_F7);
    const SDL_Event ctrlUp = KeyEvent(SDL_KEYUP, SDL_SCANCODE_LCTRL, SDLK_LCTRL);
    const struct {
        const char* what;
        std::initializer_list<SDL_Event> events;
        uint8_t f7;
    } steps[] = {
        {"F7 pressed", {f7Down}, 1},
        {"another window takes the focus", {f7Up, ctrlUp, WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST)}, 1},
        {"the focus comes back with F7 still held", {WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED), f7Down}, 1},
        {"F7 released", {f7Up}, 0},
        {"F7 pressed again", {f7Down}, 1},
        {"released, then the focus lost", {f7Up, Motion(3, 4), WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST)}, 0},
        {"pressed and released in one batch", {f7Down, f7Up}, 0},
    };
    ResetAppForTest();
    Translation translation;
    for (const auto& step : steps) {
        translation.Run(step.events);
        EXPECT_EQ(App.KeyState[VKEY_F7], step.f7) << step.what;
    }
}

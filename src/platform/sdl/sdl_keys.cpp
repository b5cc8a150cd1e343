// Scancode to virtual-key table. Scancodes name physical keys, as virtual-key codes do on a US
// layout, so the commands sit on the same keys whatever the keyboard layout.
#include "platform/sdl/sdl_keys.h"

struct ScancodeKey {
    SDL_Scancode Scancode;
    int32_t VirtualKey;
};

static const ScancodeKey SCANCODE_KEYS[] = {
    {SDL_SCANCODE_RETURN, 13},       {SDL_SCANCODE_ESCAPE, 27},      {SDL_SCANCODE_BACKSPACE, 8},
    {SDL_SCANCODE_TAB, 9},           {SDL_SCANCODE_SPACE, 32},       {SDL_SCANCODE_MINUS, 189},
    {SDL_SCANCODE_EQUALS, 187},      {SDL_SCANCODE_LEFTBRACKET, 219}, {SDL_SCANCODE_RIGHTBRACKET, 221},
    {SDL_SCANCODE_BACKSLASH, 220},   {SDL_SCANCODE_SEMICOLON, 186},  {SDL_SCANCODE_APOSTROPHE, 222},
    {SDL_SCANCODE_GRAVE, 192},       {SDL_SCANCODE_COMMA, 188},      {SDL_SCANCODE_PERIOD, 190},
    {SDL_SCANCODE_SLASH, 191},       {SDL_SCANCODE_RIGHT, 39},       {SDL_SCANCODE_LEFT, 37},
    {SDL_SCANCODE_DOWN, 40},         {SDL_SCANCODE_UP, 38},          {SDL_SCANCODE_INSERT, 45},
    {SDL_SCANCODE_HOME, 36},         {SDL_SCANCODE_PAGEUP, 33},      {SDL_SCANCODE_DELETE, 46},
    {SDL_SCANCODE_END, 35},          {SDL_SCANCODE_PAGEDOWN, 34},    {SDL_SCANCODE_LCTRL, 17},
    {SDL_SCANCODE_RCTRL, 17},        {SDL_SCANCODE_LSHIFT, 16},      {SDL_SCANCODE_RSHIFT, 16},
    {SDL_SCANCODE_LALT, 18},         {SDL_SCANCODE_RALT, 18},        {SDL_SCANCODE_PAUSE, 19},
    {SDL_SCANCODE_CAPSLOCK, 20},
};

int32_t VirtualKeyForScancode(SDL_Scancode scancode) {
    if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z) return 'A' + (scancode - SDL_SCANCODE_A);
    if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_9) return '1' + (scancode - SDL_SCANCODE_1);
    if (scancode == SDL_SCANCODE_0) return '0';
    if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F12) return 112 + (scancode - SDL_SCANCODE_F1);
    for (const ScancodeKey& entry : SCANCODE_KEYS) {
        if (entry.Scancode == scancode) return entry.VirtualKey;
    }
    return 0;
}

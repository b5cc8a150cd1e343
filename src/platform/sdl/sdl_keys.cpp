// Virtual-key codes for SDL keys. A key's place decides where Win32 fixes the virtual key to the
// key's place; elsewhere the character the layout gives it decides.
#include "platform/sdl/sdl_keys.h"

struct ScancodeKey {
    SDL_Scancode Scancode;
    int32_t VirtualKey;
};

// Keys whose virtual key goes with their place.
static const ScancodeKey PLACED_KEYS[] = {
    {SDL_SCANCODE_RETURN, 13},  {SDL_SCANCODE_ESCAPE, 27},       {SDL_SCANCODE_BACKSPACE, 8},
    {SDL_SCANCODE_TAB, 9},      {SDL_SCANCODE_SPACE, 32},        {SDL_SCANCODE_LEFTBRACKET, 219},
    {SDL_SCANCODE_RIGHTBRACKET, 221}, {SDL_SCANCODE_RIGHT, 39},  {SDL_SCANCODE_LEFT, 37},
    {SDL_SCANCODE_DOWN, 40},    {SDL_SCANCODE_UP, 38},           {SDL_SCANCODE_INSERT, 45},
    {SDL_SCANCODE_HOME, 36},    {SDL_SCANCODE_PAGEUP, 33},       {SDL_SCANCODE_DELETE, 46},
    {SDL_SCANCODE_END, 35},     {SDL_SCANCODE_PAGEDOWN, 34},     {SDL_SCANCODE_LCTRL, 17},
    {SDL_SCANCODE_RCTRL, 17},   {SDL_SCANCODE_LSHIFT, 16},       {SDL_SCANCODE_RSHIFT, 16},
    {SDL_SCANCODE_LALT, 18},    {SDL_SCANCODE_RALT, 18},         {SDL_SCANCODE_PAUSE, 19},
    {SDL_SCANCODE_CAPSLOCK, 20},
};

struct CharacterKey {
    SDL_Keycode Keycode;
    int32_t VirtualKey;
};

// Punctuation by the character it types, as Win32's OEM keys on a US layout.
static const CharacterKey CHARACTER_KEYS[] = {
    {';', 186}, {'=', 187}, {',', 188}, {'-', 189}, {'.', 190}, {'/', 191}, {'`', 192}, {'\\', 220}, {'\'', 222},
};

int32_t VirtualKeyFor(SDL_Scancode scancode, SDL_Keycode keycode) {
    if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_9) return '1' + (scancode - SDL_SCANCODE_1);
    if (scancode == SDL_SCANCODE_0) return '0';
    if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F12) return 112 + (scancode - SDL_SCANCODE_F1);
    for (const ScancodeKey& entry : PLACED_KEYS) {
        if (entry.Scancode == scancode) return entry.VirtualKey;
    }
    if (keycode >= 'a' && keycode <= 'z') return 'A' + (keycode - 'a');
    for (const CharacterKey& entry : CHARACTER_KEYS) {
        if (entry.Keycode == keycode) return entry.VirtualKey;
    }
    return 0;
}

// A virtual key sits on at most a few keys (Ctrl on two); the rest of a row stays unused.
constexpr int MAX_KEYS_PER_VIRTUAL_KEY = 4;

struct KeyTable {
    SDL_Scancode Scancodes[256][MAX_KEYS_PER_VIRTUAL_KEY];
    uint8_t Count[256];
};

static KeyTable Keys;

void BuildKeyTable() {
    Keys = KeyTable{};
    for (int code = 0; code < SDL_NUM_SCANCODES; code++) {
        const SDL_Scancode scancode = static_cast<SDL_Scancode>(code);
        const int32_t virtualKey = VirtualKeyFor(scancode, SDL_GetKeyFromScancode(scancode));
        if (virtualKey <= 0 || virtualKey > 255 || Keys.Count[virtualKey] == MAX_KEYS_PER_VIRTUAL_KEY) continue;
        Keys.Scancodes[virtualKey][Keys.Count[virtualKey]++] = scancode;
    }
}

bool IsVirtualKeyHeld(int32_t virtualKey) {
    if (virtualKey <= 0 || virtualKey > 255) return false;
    const Uint8* state = SDL_GetKeyboardState(nullptr);
    for (int k = 0; k < Keys.Count[virtualKey]; k++) {
        if (state[Keys.Scancodes[virtualKey][k]]) return true;
    }
    return false;
}

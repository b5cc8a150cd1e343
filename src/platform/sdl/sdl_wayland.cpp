// The one Wayland question the SDL back end asks itself: does the compositor offer a seat?
// SDL's Wayland driver (2.26) sets up its mouse on the first seat and crashes without one.
#include "platform/sdl/sdl_wayland.h"

#include <wayland-client.h>

#include <cstring>

static void NoteGlobal(void* found, wl_registry*, uint32_t, const char* interface, uint32_t) {
    if (strcmp(interface, wl_seat_interface.name) == 0) *static_cast<bool*>(found) = true;
}

static void IgnoreRemovedGlobal(void*, wl_registry*, uint32_t) {}

WaylandSeatAnswer AskWaylandForSeat() {
    wl_display* display = wl_display_connect(nullptr);
    if (!display) return WAYLAND_UNREACHED;
    static const wl_registry_listener listener = {NoteGlobal, IgnoreRemovedGlobal};
    bool found = false;
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &listener, &found);
    // One round trip: the compositor announces every global before it answers the sync.
    const bool answered = wl_display_roundtrip(display) >= 0;
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    if (!answered) return WAYLAND_UNREACHED;
    return found ? WAYLAND_SEAT : WAYLAND_NO_SEAT;
}

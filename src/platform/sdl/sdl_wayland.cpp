// The one Wayland question the SDL back end asks itself: does the compositor offer a seat?
// SDL's Wayland driver (2.26) sets up its mouse on the first seat and crashes without one.
// libwayland-client is loaded only when the question is asked, so a system without Wayland's
// libraries (X11 alone) starts the program all the same; the few calls are taken by name from
// it, with the registry's request and events laid out as the core protocol fixes them.
#include "platform/sdl/sdl_wayland.h"

#include <dlfcn.h>

#include <cstdint>
#include <cstring>

namespace {

struct WaylandProxy;  // wl_display and wl_registry alike: the library's opaque objects

// The registry's two events, in the protocol's order: global, then global_remove.
struct RegistryListener {
    void (*Global)(void* data, WaylandProxy* registry, uint32_t name, const char* interface, uint32_t version);
    void (*GlobalRemove)(void* data, WaylandProxy* registry, uint32_t name);
};

constexpr uint32_t DISPLAY_GET_REGISTRY = 1;  // wl_display's request opcode

struct WaylandCalls {
    WaylandProxy* (*DisplayConnect)(const char* name);
    void (*DisplayDisconnect)(WaylandProxy* display);
    int (*DisplayRoundtrip)(WaylandProxy* display);
    WaylandProxy* (*ProxyMarshalConstructor)(WaylandProxy* proxy, uint32_t opcode, const void* interface, ...);
    int (*ProxyAddListener)(WaylandProxy* proxy, void (**implementation)(void), void* data);
    void (*ProxyDestroy)(WaylandProxy* proxy);
    const void* RegistryInterface;
};

template <typename Call>
bool Take(void* library, const char* name, Call* call) {
    *call = reinterpret_cast<Call>(dlsym(library, name));
    return *call != nullptr;
}

// False when the library or one of its calls is missing. The library stays loaded: SDL's own
// Wayland driver loads it again right after.
bool LoadWayland(WaylandCalls* calls) {
    void* library = dlopen("libwayland-client.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!library) return false;
    return Take(library, "wl_display_connect", &calls->DisplayConnect) &&
           Take(library, "wl_display_disconnect", &calls->DisplayDisconnect) &&
           Take(library, "wl_display_roundtrip", &calls->DisplayRoundtrip) &&
           Take(library, "wl_proxy_marshal_constructor", &calls->ProxyMarshalConstructor) &&
           Take(library, "wl_proxy_add_listener", &calls->ProxyAddListener) &&
           Take(library, "wl_proxy_destroy", &calls->ProxyDestroy) &&
           (calls->RegistryInterface = dlsym(library, "wl_registry_interface")) != nullptr;
}

void NoteGlobal(void* found, WaylandProxy*, uint32_t, const char* interface, uint32_t) {
    if (strcmp(interface, "wl_seat") == 0) *static_cast<bool*>(found) = true;
}

void IgnoreRemovedGlobal(void*, WaylandProxy*, uint32_t) {}

}  // namespace

WaylandSeatAnswer AskWaylandForSeat() {
    WaylandCalls wl;
    if (!LoadWayland(&wl)) return WAYLAND_UNREACHED;
    WaylandProxy* display = wl.DisplayConnect(nullptr);
    if (!display) return WAYLAND_UNREACHED;
    static const RegistryListener listener = {NoteGlobal, IgnoreRemovedGlobal};
    bool found = false;
    WaylandProxy* registry = wl.ProxyMarshalConstructor(display, DISPLAY_GET_REGISTRY, wl.RegistryInterface, nullptr);
    if (!registry) {
        wl.DisplayDisconnect(display);
        return WAYLAND_UNREACHED;
    }
    wl.ProxyAddListener(registry, reinterpret_cast<void (**)(void)>(const_cast<RegistryListener*>(&listener)), &found);
    // One round trip: the compositor announces every global before it answers the sync.
    const bool answered = wl.DisplayRoundtrip(display) >= 0;
    wl.ProxyDestroy(registry);
    wl.DisplayDisconnect(display);
    if (!answered) return WAYLAND_UNREACHED;
    return found ? WAYLAND_SEAT : WAYLAND_NO_SEAT;
}

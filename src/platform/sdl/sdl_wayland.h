// What the SDL back end asks a Wayland compositor itself before SDL's Wayland driver starts.
#pragma once

enum WaylandSeatAnswer {
    WAYLAND_UNREACHED,  // no compositor answered: SDL's driver fails on its own and says why
    WAYLAND_NO_SEAT,    // a compositor with no keyboard or pointer, where SDL's driver crashes
    WAYLAND_SEAT,
};

// Connects to the compositor that WAYLAND_DISPLAY names (as SDL does), lists its globals once
// and disconnects. Called by the video start-up whenever the Wayland driver would be tried.
WaylandSeatAnswer AskWaylandForSeat();

// The scripted live input, pauses and problem reports used by the tests and the benchmarks.
#include "support/scripted_input.h"

#include "platform/platform.h"

ScriptedInput Scripted;

// Value-initialising clears keys, cursor and counters, empties the lists and drops the OnSleep
// hook.
void ResetScriptedInput() { Scripted = ScriptedInput{}; }

bool IsKeyDown(int32_t virtualKey) {
    // Codes outside the table read as not pressed.
    return virtualKey >= 0 && virtualKey < 256 && Scripted.KeyDown[virtualKey];
}

void PlatformGetCursorPos(int32_t* x, int32_t* y) {
    *x = Scripted.CursorX;
    *y = Scripted.CursorY;
}

void PlatformMoveWindow(int32_t x, int32_t y, int32_t width, int32_t height) {
    Scripted.MoveCount++;
    Scripted.MovedTo[0] = x;
    Scripted.MovedTo[1] = y;
    Scripted.MovedTo[2] = width;
    Scripted.MovedTo[3] = height;
}

void PlatformShowCursor() { Scripted.ShowCursorCount++; }

void PlatformSleep(uint32_t milliseconds) {
    Scripted.Sleeps.push_back(milliseconds);
    // The pause is listed first, so the hook sees 1 on the first pause and can change keys or
    // cursor before the caller goes on.
    if (Scripted.OnSleep) Scripted.OnSleep(Scripted.Sleeps.size());
}

void PlatformReportProblem(const char* text) { Scripted.Problems.push_back(text); }

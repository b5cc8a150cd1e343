// A scripted stand-in for the live input, the pauses and the problem reports, so tests drive
// commands and steering without a keyboard and without waiting.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct ScriptedInput {
    bool KeyDown[256];  // what IsKeyDown answers, by virtual-key code
    int32_t CursorX, CursorY;  // what PlatformGetCursorPos answers
    std::vector<uint32_t> Sleeps;  // every PlatformSleep call, in order; nothing actually waits
    std::function<void(size_t)> OnSleep;  // if set, called with the number of pauses so far after each
    std::vector<std::string> Problems;  // every PlatformReportProblem text, in order
    int32_t MoveCount;  // PlatformMoveWindow calls, and the last one's arguments
    int32_t MovedTo[4];
    int32_t ShowCursorCount;
};

extern ScriptedInput Scripted;

void ResetScriptedInput();

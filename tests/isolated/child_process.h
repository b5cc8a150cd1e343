// Runs a piece of a test in a child process with a time limit, so that a call which hangs fails
// its case instead of stalling the suite, and a case may be killed mid-way on purpose.
// The parent must hold no window: a child that opened its own X connection after the fork never
// shares one with the parent.
#pragma once

#include <functional>
#include <string>

// What the child wrote back, how it ended, and whether it ended within the limit.
struct ChildResult {
    bool InTime;
    bool Exited;     // ended through _exit, with ExitCode
    int ExitCode;
    int Signal;      // the signal that ended it, if it did not exit
    std::string Report;
};

// Runs body in a child; body returns the text the parent gets as Report (up to 4095 bytes).
// A child still running after limitSeconds is killed.
ChildResult RunInChild(const std::function<std::string()>& body, int limitSeconds);

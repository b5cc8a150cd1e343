// The key commands tested once per main-loop iteration, after each presented frame.
#pragma once

// Runs the commands in this order: T, M, Ctrl+S, Ctrl+L, 1, 2, [, ], F1..F4, F5..F9. False when
// a zoom change could not reopen the window: the program must then end.
bool RunCommands();

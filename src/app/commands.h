// The key commands tested once per main-loop iteration, after each presented frame.
#pragma once

// Runs the commands in table order. False when a zoom change could not reopen the window:
// the program must then end.
bool RunCommands();

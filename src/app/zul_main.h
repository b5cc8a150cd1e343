// The program: start-up sequence and main loop. Each back end's entry point calls it.
#pragma once

// Returns the process exit code.
int ZulMain();

// What the shared file-call contract test needs from the side it runs on: the things that are no
// regular file, which only that side knows how to make or name.
#pragma once

// Makes or checks what the paths below name; false if this side cannot have them.
bool PrepareFilesTestSide();

// A FIFO that nobody writes to, and a character device, in the program's path form.
const char* FifoPathForTest();
const char* DevicePathForTest();

// The Windows side of the file-call contract test, run under Wine: the FIFO is one that the
// end-to-end test makes beside the map folder before it starts the tests, since no Windows call
// makes a Unix FIFO; the device is NUL.
#include "support/files_test_side.h"

bool PrepareFilesTestSide() { return true; }

const char* FifoPathForTest() { return ".\\fifo"; }

const char* DevicePathForTest() { return "NUL"; }

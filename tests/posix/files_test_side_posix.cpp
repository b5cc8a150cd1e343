// The Linux side of the file-call contract test: a FIFO of the test's own and /dev/zero.
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "support/files_test_side.h"

static std::string FifoPath() { return "/tmp/zul_files_fifo_" + std::to_string(getpid()); }

bool PrepareFilesTestSide() {
    unlink(FifoPath().c_str());
    return mkfifo(FifoPath().c_str(), 0644) == 0;
}

const char* FifoPathForTest() {
    static const std::string path = FifoPath();
    return path.c_str();
}

const char* DevicePathForTest() { return "/dev/zero"; }

// This program's own flock and fcntl, which the file calls compiled into it reach before the C
// library's: each goes straight to the system call, unless LockFailure makes the lock calls fail.
#include "isolated/lockless_files.h"

#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <sys/file.h>
#include <sys/syscall.h>
#include <unistd.h>

int LockFailure = 0;

static bool IsLockCommand(int command) {
    return command == F_SETLK || command == F_SETLKW || command == F_OFD_SETLK || command == F_OFD_SETLKW;
}

static int Fail() {
    errno = LockFailure;
    return -1;
}

extern "C" int flock(int fd, int operation) {
    if (LockFailure) return Fail();
    return static_cast<int>(syscall(SYS_flock, fd, operation));
}

static int Control(int fd, int command, va_list arguments) {
    void* argument = va_arg(arguments, void*);
    if (LockFailure && IsLockCommand(command)) return Fail();
    return static_cast<int>(syscall(SYS_fcntl, fd, command, argument));
}

extern "C" int fcntl(int fd, int command, ...) {
    va_list arguments;
    va_start(arguments, command);
    const int result = Control(fd, command, arguments);
    va_end(arguments);
    return result;
}

extern "C" int fcntl64(int fd, int command, ...) {
    va_list arguments;
    va_start(arguments, command);
    const int result = Control(fd, command, arguments);
    va_end(arguments);
    return result;
}

// A file system without locks, as some network and FUSE file systems are, stood in for by this test
// program's own flock and fcntl: while LockFailure is set, every lock call fails with it.
#pragma once

extern int LockFailure;  // 0: locks work as the system's do; otherwise the errno of every lock call

// The benchmarks read the pictures that the build draws into build/run/bmp_cube.
#pragma once

#include <unistd.h>

#include <string>

// Makes build/run, beside the benchmark's own folder, the working directory.
inline bool EnterRunFolder() {
    char exe[4096];
    const ssize_t length = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (length <= 0) return false;
    std::string folder(exe, static_cast<size_t>(length));
    folder = folder.substr(0, folder.rfind('/')) + "/../run";
    return chdir(folder.c_str()) == 0;
}

// Child processes for the cases that must not stall or that are killed on purpose.
#include "isolated/child_process.h"

#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>

constexpr size_t REPORT_BYTES = 4096;

ChildResult RunInChild(const std::function<std::string()>& body, int limitSeconds) {
    ChildResult result = {false, false, -1, 0, ""};
    // The report goes through shared memory, so a child killed mid-way leaves what it had written.
    char* shared = static_cast<char*>(mmap(nullptr, REPORT_BYTES, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
    if (shared == MAP_FAILED) return result;
    memset(shared, 0, REPORT_BYTES);
    const pid_t child = fork();
    if (child == 0) {
        alarm(static_cast<unsigned>(limitSeconds) + 5);  // in case the parent is gone
        const std::string report = body();
        strncpy(shared, report.c_str(), REPORT_BYTES - 1);
        _exit(0);
    }
    int status = 0;
    if (child > 0) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(limitSeconds);
        pid_t done = 0;
        while ((done = waitpid(child, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        result.InTime = done == child;
        if (done == 0) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
        }
        result.Exited = WIFEXITED(status);
        result.ExitCode = result.Exited ? WEXITSTATUS(status) : -1;
        result.Signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
        result.Report = shared;
    }
    munmap(shared, REPORT_BYTES);
    return result;
}

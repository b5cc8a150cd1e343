// What a map's tail past the grids adds to a save: the copy into the new file, for a tail of
// 2 GiB that is all hole but for its last bytes, and for one of 64 MiB of data.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "assets/map_file.h"
#include "platform/platform.h"

// Builds an old map in a scratch folder, then times copying its tail into a fresh file, flush
// included. An error reported before the loop keeps its body from running, yet the clean-up still
// happens.
static void BM_CopyMapTail(benchmark::State& state) {
    const bool sparse = state.range(0) == 0;
    char folder[] = "/tmp/zul_tail_bench_XXXXXX";
    if (!mkdtemp(folder)) {
        state.SkipWithError("no scratch folder");
        return;
    }
    const std::string old = std::string(folder) + "/old.map";
    const std::string saving = std::string(folder) + "/new.map";
    const int64_t tail = sparse ? int64_t{2} << 30 : int64_t{64} << 20;
    std::vector<char> block(1 << 20, 7);
    const int fd = open(old.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    for (int64_t at = 0; at < MAP_FILE_BYTES + (sparse ? 0 : tail); at += static_cast<int64_t>(block.size()))
        if (write(fd, block.data(), block.size()) < 0) state.SkipWithError("cannot write the old map");
    // Whole 1 MiB blocks can overshoot, so the first ftruncate cuts back to the exact end of the
    // data. The second sets the length one byte short of full, which for the sparse tail leaves a
    // hole from MAP_FILE_BYTES on; pwrite then adds the final byte.
    const int64_t data = MAP_FILE_BYTES + (sparse ? 0 : tail);
    if (ftruncate(fd, data) != 0 || ftruncate(fd, MAP_FILE_BYTES + tail - 1) != 0 ||
        pwrite(fd, "e", 1, MAP_FILE_BYTES + tail - 1) != 1)
        state.SkipWithError("cannot write the tail");
    close(fd);
    for (auto _ : state) {
        state.PauseTiming();
        unlink(saving.c_str());
        PlatformFile from = PlatformOpenFileForReading(old.c_str());
        PlatformFile into = PlatformCreateFileForWriting(saving.c_str(), nullptr);
        // The head is not copied, so writing starts where the tail belongs.
        PlatformSeekFile(into, MAP_FILE_BYTES);
        state.ResumeTiming();
        if (!PlatformCopyFileTail(from, into, MAP_FILE_BYTES) || !PlatformFlushFile(into)) state.SkipWithError("the copy failed");
        state.PauseTiming();
        PlatformCloseFile(into);
        PlatformCloseFile(from);
        state.ResumeTiming();
    }
    // rmdir removes only an empty folder, so both files go first.
    unlink(saving.c_str());
    unlink(old.c_str());
    rmdir(folder);
}
BENCHMARK(BM_CopyMapTail)->Arg(0)->Arg(1)->ArgNames({"dense"})->Unit(benchmark::kMillisecond)->Iterations(3);

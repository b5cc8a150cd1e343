// The Win32 back end's file calls, built for Windows and run under Wine from the working
// directory that the end-to-end test prepares (it holds an empty folder "map").
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <vector>

#include "platform/platform.h"

namespace fs = std::filesystem;

// Drives the platform file calls against real files in the folder map and checks many of the
// results through std::filesystem, so one call's fault is not hidden by another's. Pattern gives
// bytes that can be worked out from a size and a seed, while WriteWholeFile and SizeOf each open
// and close a handle of their own, which lets a test use them between its steps. The fixture needs
// map to exist and clears both temporary files before each test, so the tests can run in any
// order.
static std::vector<char> Pattern(int size, int seed) {
    std::vector<char> bytes(static_cast<size_t>(size));
    // The step of 7 is odd, so the low byte runs through all 256 values before it repeats. With
    // seed 3, offset 0 holds 3 and offset 1000 holds 91 (7003 mod 256), so a read from the wrong
    // offset shows.
    for (int i = 0; i < size; i++) bytes[static_cast<size_t>(i)] = static_cast<char>(i * 7 + seed);
    return bytes;
}

// The handle is closed after a failed write too; false covers both a file that could not be
// created and a write that failed.
static bool WriteWholeFile(const char* path, const std::vector<char>& bytes) {
    PlatformFile file = PlatformCreateFileForWriting(path);
    if (!file) return false;
    const bool written = PlatformWriteFile(file, bytes.data(), static_cast<int32_t>(bytes.size()));
    PlatformCloseFile(file);
    return written;
}

// Answers -1 when the file cannot be opened, which keeps a missing file apart from an empty one,
// whose size is 0.
static int64_t SizeOf(const char* path) {
    PlatformFile file = PlatformOpenFileForReading(path);
    if (!file) return -1;
    const int64_t size = PlatformFileSize(file);
    PlatformCloseFile(file);
    return size;
}

class Win32FilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(fs::is_directory("map")) << "run from a folder that holds a folder map";
        // Removing a name that does not exist is no error here, so the first run passes as well.
        for (const char* name : {"map/a.tmp", "map/b.tmp"}) fs::remove(name);
    }
};

TEST_F(Win32FilesTest, WrittenBytesReadBackFromAnyOffset) {
    const std::vector<char> bytes = Pattern(5000, 3);
    PlatformFile file = PlatformCreateFileForWriting(".\\map\\a.tmp");
    ASSERT_NE(file, nullptr);
    EXPECT_TRUE(PlatformWriteFile(file, bytes.data(), 3000));
    EXPECT_TRUE(PlatformWriteFile(file, bytes.data() + 3000, 2000));
    // A write of no bytes must succeed and add nothing: the size below is still 3000 + 2000.
    EXPECT_TRUE(PlatformWriteFile(file, bytes.data(), 0));
    EXPECT_TRUE(PlatformFlushFile(file));
    EXPECT_EQ(PlatformFileSize(file), 5000);
    PlatformCloseFile(file);

    file = PlatformOpenFileForReading(".\\map\\a.tmp");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(PlatformFileSize(file), 5000);
    std::vector<char> back(6000, 0);
    ASSERT_TRUE(PlatformSeekFile(file, 1000));
    EXPECT_EQ(PlatformReadFile(file, back.data(), 6000), 4000);  // only what is left
    EXPECT_EQ(memcmp(back.data(), bytes.data() + 1000, 4000), 0);
    // The read before stopped at the end of the file, so this one gets 0 bytes until a seek moves
    // back.
    EXPECT_EQ(PlatformReadFile(file, back.data(), 10), 0);
    ASSERT_TRUE(PlatformSeekFile(file, 0));
    EXPECT_EQ(PlatformReadFile(file, back.data(), 5000), 5000);
    EXPECT_EQ(memcmp(back.data(), bytes.data(), 5000), 0);
    EXPECT_FALSE(PlatformSeekFile(file, -1));
    EXPECT_FALSE(PlatformWriteFile(file, bytes.data(), 10)) << "a file opened for reading took a write";
    PlatformCloseFile(file);
}

TEST_F(Win32FilesTest, OpeningForReadingNeverCreates) {
    // The first path fails for want of the file, which SetUp removed, the second for want of its
    // folder.
    const char* const missing[] = {".\\map\\a.tmp", ".\\no_such_folder\\a.tmp"};
    for (const char* path : missing) {
        PlatformFile file = PlatformOpenFileForReading(path);
        EXPECT_EQ(file, nullptr) << path;
        PlatformCloseFile(file);
    }
    EXPECT_FALSE(fs::exists("map/a.tmp"));
    PlatformFile file = PlatformCreateFileForWriting(".\\no_such_folder\\a.tmp");
    EXPECT_EQ(file, nullptr);
    PlatformCloseFile(file);
}

TEST_F(Win32FilesTest, CreatingForWritingEmptiesAnExistingFile) {
    ASSERT_TRUE(WriteWholeFile(".\\map\\a.tmp", Pattern(100, 1)));
    PlatformFile file = PlatformCreateFileForWriting(".\\map\\a.tmp");
    ASSERT_NE(file, nullptr);
    // The old 100 bytes are gone as soon as the file is created, before anything is written.
    EXPECT_EQ(PlatformFileSize(file), 0);
    PlatformCloseFile(file);
    EXPECT_EQ(SizeOf(".\\map\\a.tmp"), 0);
}

TEST_F(Win32FilesTest, ReplacingPutsTheFileInPlaceWithOrWithoutATarget) {
    ASSERT_TRUE(WriteWholeFile(".\\map\\a.tmp", Pattern(30, 1)));
    EXPECT_TRUE(PlatformReplaceFile(".\\map\\a.tmp", ".\\map\\b.tmp"));  // no file there yet
    EXPECT_FALSE(fs::exists("map/a.tmp"));
    EXPECT_EQ(SizeOf(".\\map\\b.tmp"), 30);

    // Seven bytes against the earlier 30 let the size alone tell the new file from the old.
    ASSERT_TRUE(WriteWholeFile(".\\map\\a.tmp", Pattern(7, 2)));
    EXPECT_TRUE(PlatformReplaceFile(".\\map\\a.tmp", ".\\map\\b.tmp"));  // replaces the old one
    EXPECT_FALSE(fs::exists("map/a.tmp"));
    EXPECT_EQ(SizeOf(".\\map\\b.tmp"), 7);

    EXPECT_FALSE(PlatformReplaceFile(".\\map\\a.tmp", ".\\map\\b.tmp")) << "nothing to move";
    // A failed replacement must leave the target as it was.
    EXPECT_EQ(SizeOf(".\\map\\b.tmp"), 7);
}

TEST_F(Win32FilesTest, DeletingReportsWhetherAFileWasRemoved) {
    ASSERT_TRUE(WriteWholeFile(".\\map\\a.tmp", Pattern(5, 0)));
    EXPECT_TRUE(PlatformDeleteFile(".\\map\\a.tmp"));
    EXPECT_FALSE(fs::exists("map/a.tmp"));
    EXPECT_FALSE(PlatformDeleteFile(".\\map\\a.tmp"));
}

TEST_F(Win32FilesTest, ANullFileIsRefused) {
    char byte = 0;
    EXPECT_EQ(PlatformFileSize(nullptr), -1);
    EXPECT_FALSE(PlatformSeekFile(nullptr, 0));
    EXPECT_EQ(PlatformReadFile(nullptr, &byte, 1), 0);
    EXPECT_FALSE(PlatformWriteFile(nullptr, &byte, 1));
    EXPECT_FALSE(PlatformFlushFile(nullptr));
    PlatformCloseFile(nullptr);
}

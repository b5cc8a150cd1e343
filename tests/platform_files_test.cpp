// The file calls of the platform contract, as one table that both back ends must pass: compiled
// into the Linux unit tests against the SDL back end and into zul_win32_tests.exe, run under
// Wine, against the Win32 one. Each side says in files_test_side.h what only it can make.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "support/files_test_side.h"

namespace fs = std::filesystem;

namespace {

std::vector<char> Pattern(int size, int seed) {
    std::vector<char> bytes(static_cast<size_t>(size));
    for (int i = 0; i < size; i++) bytes[static_cast<size_t>(i)] = static_cast<char>(i * 7 + seed);
    return bytes;
}

// The rows work in a folder of their own, named in the program's form.
const char* const FOLDER = "files_contract";
std::string InFolder(const char* name) { return std::string(".\\") + FOLDER + "\\" + name; }

bool WriteWholeFile(const char* name, int size, int seed = 1) {
    PlatformFile file = PlatformCreateFileForWriting(InFolder(name).c_str(), nullptr);
    if (!file) return false;
    const std::vector<char> bytes = Pattern(size, seed);
    const bool written = PlatformWriteFile(file, bytes.data(), size);
    PlatformCloseFile(file);
    return written;
}

void MakeReadOnly(const char* name) {
    fs::permissions(fs::path(FOLDER) / name, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
}

// "name:size" of every regular file in the folder, in name order; "name/" for a folder.
std::string FolderContents() {
    std::vector<std::string> entries;
    for (const fs::directory_entry& entry : fs::directory_iterator(FOLDER)) {
        const std::string name = entry.path().filename().string();
        if (entry.is_regular_file()) entries.push_back(name + ":" + std::to_string(entry.file_size()));
        if (entry.is_directory()) entries.push_back(name + "/");
    }
    std::sort(entries.begin(), entries.end());
    std::string listing;
    for (const std::string& entry : entries) listing += (listing.empty() ? "" : " ") + entry;
    return listing;
}

int64_t Opened(PlatformFile file) {
    PlatformCloseFile(file);
    return file != nullptr;
}

// Runs the calls on a file just opened and closes it again; -100 when the open failed.
int64_t OnOpened(PlatformFile file, const std::function<int64_t(PlatformFile)>& calls) {
    if (!file) return -100;
    const int64_t result = calls(file);
    PlatformCloseFile(file);
    return result;
}

int64_t OnReadable(const char* name, const std::function<int64_t(PlatformFile)>& calls) {
    return OnOpened(PlatformOpenFileForReading(InFolder(name).c_str()), calls);
}

int64_t OnNewFile(const char* name, const std::function<int64_t(PlatformFile)>& calls) {
    return OnOpened(PlatformCreateFileForWriting(InFolder(name).c_str(), nullptr), calls);
}

// How many bytes a read from offset brings, or -1 when they are not the file's bytes there.
int64_t ReadFrom(PlatformFile file, int64_t offset, int32_t count) {
    std::vector<char> back(count > 0 ? static_cast<size_t>(count) : 1, 0);
    if (!PlatformSeekFile(file, offset)) return -200;
    const int32_t got = PlatformReadFile(file, back.data(), count);
    const std::vector<char> bytes = Pattern(5000, 1);
    if (got > 0 && memcmp(back.data(), bytes.data() + offset, static_cast<size_t>(got)) != 0) return -1;
    return got;
}

// Replaces "b" with a new 7-byte "a".
int64_t ReplaceWithNew() {
    PlatformFile file = PlatformCreateFileForWriting(InFolder("a").c_str(), nullptr);
    const std::vector<char> bytes = Pattern(7, 2);
    if (!file || !PlatformWriteFile(file, bytes.data(), 7)) return -100;
    return PlatformReplaceFile(file, InFolder("a").c_str(), InFolder("b").c_str());
}

// Writes a new "b" of size bytes as a map save does: beside the file that "b" leads to, under that
// file's name with ".saving" added, then in its place. 1 when it worked.
int64_t SaveUnderFollowedName(int size) {
    char target[PLATFORM_PATH_SIZE];
    if (!PlatformFollowLinks(InFolder("b").c_str(), target, PLATFORM_PATH_SIZE)) return -100;
    const std::string newPath = std::string(target) + ".saving";
    PlatformFile file = PlatformCreateFileForWriting(newPath.c_str(), nullptr);
    const std::vector<char> bytes = Pattern(size, 3);
    if (!file || !PlatformWriteFile(file, bytes.data(), size)) return -200;
    return PlatformReplaceFile(file, newPath.c_str(), target);
}

// A new "b" of a's first head bytes, then a's tail past them as a map save carries it over; 1 when
// that worked. ReadFrom then tells whether b holds a's bytes.
int64_t CopyTailOfA(int32_t head) {
    PlatformFile from = PlatformOpenFileForReading(InFolder("a").c_str());
    PlatformFile into = PlatformCreateFileForWriting(InFolder("b").c_str(), nullptr);
    const std::vector<char> bytes = Pattern(5000, 1);
    const bool copied = from && into && PlatformWriteFile(into, bytes.data(), head) && PlatformCopyFileTail(from, into, head);
    PlatformCloseFile(from);
    PlatformCloseFile(into);
    return copied;
}

void MakeHardLink(const char* name, const char* second) {
    fs::create_hard_link(fs::path(FOLDER) / name, fs::path(FOLDER) / second);
}

struct ContractRow {
    const char* Name;
    std::function<void()> Prepare;  // what the folder holds before the call
    std::function<int64_t()> Call;  // the call under test, and its result
    int64_t Expected;
    const char* FolderAfter;  // FolderContents() after the call
};

const std::function<void()> NOTHING = [] {};
const std::function<void()> FIVE_THOUSAND = [] { WriteWholeFile("a", 5000); };
const std::function<void()> A_FOLDER = [] { fs::create_directory(fs::path(FOLDER) / "d"); };

const ContractRow CONTRACT[] = {
    // Opening.
    {"open of a missing file for reading", NOTHING,
     [] { return Opened(PlatformOpenFileForReading(InFolder("a").c_str())); }, 0, ""},
    {"open for reading in a missing folder", NOTHING,
     [] { return Opened(PlatformOpenFileForReading(InFolder("no\\a").c_str())); }, 0, ""},
    {"a read-only open of an existing file takes no write", FIVE_THOUSAND,
     [] { return OnReadable("a", [](PlatformFile f) { return int64_t{PlatformWriteFile(f, "x", 1)}; }); }, 0, "a:5000"},
    {"create in a missing folder", NOTHING,
     [] { return Opened(PlatformCreateFileForWriting(InFolder("no\\a").c_str(), nullptr)); }, 0, ""},
    {"create puts a new file in the place of one that nobody holds", FIVE_THOUSAND,
     [] { return OnNewFile("a", [](PlatformFile f) { return PlatformFileSize(f); }); }, 0, "a:0"},
    {"create where the name is a second name of another file", [] { WriteWholeFile("b", 5000); MakeHardLink("b", "a"); },
     [] { return Opened(PlatformCreateFileForWriting(InFolder("a").c_str(), nullptr)); }, 0, "a:5000 b:5000"},
    {"a second create while the first holds the file", FIVE_THOUSAND,
     [] {
         PlatformFile first = PlatformCreateFileForWriting(InFolder("a").c_str(), nullptr);
         const std::vector<char> bytes = Pattern(30, 1);
         PlatformWriteFile(first, bytes.data(), 30);
         const int64_t second = Opened(PlatformCreateFileForWriting(InFolder("a").c_str(), nullptr));
         PlatformCloseFile(first);
         return second;
     },
     0, "a:30"},
    // Size, seek and read.
    {"size", FIVE_THOUSAND, [] { return OnReadable("a", [](PlatformFile f) { return PlatformFileSize(f); }); }, 5000, "a:5000"},
    {"read after a seek to 0", FIVE_THOUSAND, [] { return OnReadable("a", [](PlatformFile f) { return ReadFrom(f, 0, 5000); }); },
     5000, "a:5000"},
    {"a short read at the end", FIVE_THOUSAND,
     [] { return OnReadable("a", [](PlatformFile f) { return ReadFrom(f, 1000, 6000); }); }, 4000, "a:5000"},
    {"a seek past the end, then a read", FIVE_THOUSAND,
     [] { return OnReadable("a", [](PlatformFile f) { return ReadFrom(f, 10000, 10); }); }, 0, "a:5000"},
    {"a seek to -1", FIVE_THOUSAND,
     [] { return OnReadable("a", [](PlatformFile f) { return int64_t{PlatformSeekFile(f, -1)}; }); }, 0, "a:5000"},
    {"a read of 0 bytes", FIVE_THOUSAND, [] { return OnReadable("a", [](PlatformFile f) { return ReadFrom(f, 0, 0); }); }, 0,
     "a:5000"},
    {"a read of -1 bytes", FIVE_THOUSAND, [] { return OnReadable("a", [](PlatformFile f) { return ReadFrom(f, 0, -1); }); },
     0, "a:5000"},
    // Write and flush.
    {"writes of 3000, 0 and 2000 bytes, then a flush", NOTHING,
     [] {
         return OnNewFile("a", [](PlatformFile f) {
             const std::vector<char> bytes = Pattern(5000, 1);
             const bool written = PlatformWriteFile(f, bytes.data(), 3000) && PlatformWriteFile(f, bytes.data(), 0) &&
                                  PlatformWriteFile(f, bytes.data() + 3000, 2000);
             return int64_t{written && PlatformFlushFile(f)};
         });
     },
     1, "a:5000"},
    {"a write of -1 bytes", NOTHING,
     [] { return OnNewFile("a", [](PlatformFile f) { return int64_t{PlatformWriteFile(f, "x", -1)}; }); }, 0, "a:0"},
    // A file's tail, as a save carries it over.
    {"copy of a tail", FIVE_THOUSAND,
     [] { return CopyTailOfA(1200) * 10000 + OnReadable("b", [](PlatformFile f) { return ReadFrom(f, 0, 5000); }); },
     15000, "a:5000 b:5000"},
    {"copy of a tail from past the file's end", FIVE_THOUSAND, [] { return CopyTailOfA(0) + CopyTailOfA(5000); }, 2,
     "a:5000 b:5000"},
    // Replace and delete.
    {"replace where no file was", NOTHING, [] { return ReplaceWithNew(); }, 1, "b:7"},
    {"replace of an older file", [] { WriteWholeFile("b", 30); }, [] { return ReplaceWithNew(); }, 1, "b:7"},
    {"replace of a read-only file", [] { WriteWholeFile("b", 30); MakeReadOnly("b"); }, [] { return ReplaceWithNew(); }, 0,
     "b:30"},
    {"replace of a folder", [] { fs::create_directory(fs::path(FOLDER) / "b"); }, [] { return ReplaceWithNew(); }, 0, "b/"},
    // What a save does, twice, with the names that PlatformFollowLinks gives.
    {"two saves under the followed name", NOTHING, [] { return SaveUnderFollowedName(30) + SaveUnderFollowedName(7); }, 2,
     "b:7"},
    {"replace of a FIFO", NOTHING,
     [] {
         PlatformFile file = PlatformCreateFileForWriting(InFolder("a").c_str(), nullptr);
         return int64_t{PlatformReplaceFile(file, InFolder("a").c_str(), FifoPathForTest())};
     },
     0, ""},
    {"delete", FIVE_THOUSAND, [] { return int64_t{PlatformDeleteFile(nullptr, InFolder("a").c_str())}; }, 1, ""},
    {"delete of a held file", NOTHING,
     [] { return int64_t{PlatformDeleteFile(PlatformCreateFileForWriting(InFolder("a").c_str(), nullptr), InFolder("a").c_str())}; },
     1, ""},
    {"delete of a missing file", NOTHING, [] { return int64_t{PlatformDeleteFile(nullptr, InFolder("a").c_str())}; }, 0, ""},
    // What is not a regular file is refused at once.
    {"open of a FIFO for reading", NOTHING, [] { return Opened(PlatformOpenFileForReading(FifoPathForTest())); }, 0, ""},
    {"open of a device for reading", NOTHING, [] { return Opened(PlatformOpenFileForReading(DevicePathForTest())); }, 0, ""},
    {"open of a folder for reading", A_FOLDER, [] { return Opened(PlatformOpenFileForReading(InFolder("d").c_str())); }, 0,
     "d/"},
    {"create over a FIFO", NOTHING, [] { return Opened(PlatformCreateFileForWriting(FifoPathForTest(), nullptr)); }, 0, ""},
    {"create over a device", NOTHING, [] { return Opened(PlatformCreateFileForWriting(DevicePathForTest(), nullptr)); }, 0, ""},
    {"create over a folder", A_FOLDER, [] { return Opened(PlatformCreateFileForWriting(InFolder("d").c_str(), nullptr)); }, 0, "d/"},
    // What is at a path.
    {"examine a missing file", NOTHING, [] { return int64_t{PlatformExamineFile(InFolder("a").c_str())}; },
     FILE_KIND_MISSING, ""},
    {"examine a file", FIVE_THOUSAND, [] { return int64_t{PlatformExamineFile(InFolder("a").c_str())}; },
     FILE_KIND_WRITABLE, "a:5000"},
    {"examine a read-only file", [] { WriteWholeFile("a", 5000); MakeReadOnly("a"); },
     [] { return int64_t{PlatformExamineFile(InFolder("a").c_str())}; }, FILE_KIND_READ_ONLY, "a:5000"},
    {"examine a folder", A_FOLDER, [] { return int64_t{PlatformExamineFile(InFolder("d").c_str())}; },
     FILE_KIND_NOT_REGULAR, "d/"},
    {"examine a FIFO", NOTHING, [] { return int64_t{PlatformExamineFile(FifoPathForTest())}; }, FILE_KIND_NOT_REGULAR, ""},
    {"examine a device", NOTHING, [] { return int64_t{PlatformExamineFile(DevicePathForTest())}; }, FILE_KIND_NOT_REGULAR,
     ""},
    // No file at all.
    {"calls on no file", NOTHING,
     [] {
         char byte = 0;
         return PlatformFileSize(nullptr) + PlatformSeekFile(nullptr, 0) + PlatformReadFile(nullptr, &byte, 1) +
                PlatformWriteFile(nullptr, &byte, 1) + PlatformFlushFile(nullptr);
     },
     -1, ""},
};

void EmptyFolder() {
    if (fs::exists(FOLDER)) {
        // A read-only file must be writable again before some systems let it go.
        for (const fs::directory_entry& entry : fs::directory_iterator(FOLDER))
            fs::permissions(entry.path(), fs::perms::owner_write, fs::perm_options::add);
        fs::remove_all(FOLDER);
    }
    fs::create_directory(FOLDER);
}

TEST(PlatformFiles, EveryCallKeepsTheContract) {
    ASSERT_TRUE(PrepareFilesTestSide()) << "the FIFO and the device this side tests with are missing";
    for (const ContractRow& row : CONTRACT) {
        SCOPED_TRACE(row.Name);
        EmptyFolder();
        row.Prepare();
        EXPECT_EQ(row.Call(), row.Expected);
        EXPECT_EQ(FolderContents(), row.FolderAfter);
    }
    EmptyFolder();
    fs::remove(FOLDER);
}

}  // namespace

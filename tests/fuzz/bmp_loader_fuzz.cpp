// libFuzzer target for the BMP loader: each input is put in a file and loaded into a slot that
// holds a known picture. A refused file must leave the slot byte for byte as it was; an accepted
// one must give sides of 1 to 16384 and a pixel block of exactly width x height x 3 bytes, every
// one of which can be read (AddressSanitizer watches).
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "assets/bmp_texture.h"
#include "core/app_state.h"
#include "core/zul_defs.h"
#include "platform/platform.h"

namespace {

constexpr int32_t SLOT = 7;
constexpr int32_t MAX_SIDE = 16384;
constexpr int32_t KNOWN_WIDTH = 3;
constexpr int32_t KNOWN_HEIGHT = 2;
const uint8_t KNOWN_PIXELS[KNOWN_WIDTH * KNOWN_HEIGHT * 3] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18};

// The inputs go into a file in memory, reached by a path as any picture is.
int InputFile = -1;
char InputPath[64];

void Fail(const char* what) {
    fprintf(stderr, "bmp_loader_fuzz: %s\n", what);
    abort();
}

void PutKnownPicture(TextureSlot* slot) {
    free(slot->Pixels);
    slot->Pixels = static_cast<uint8_t*>(malloc(sizeof KNOWN_PIXELS));
    memcpy(slot->Pixels, KNOWN_PIXELS, sizeof KNOWN_PIXELS);
    slot->Width = KNOWN_WIDTH;
    slot->Height = KNOWN_HEIGHT;
    slot->BytesPerPixel = 3;
}

bool Prepare() {
    if (!CreateTextureTable()) return false;
    InputFile = memfd_create("zul_bmp_input", 0);
    if (InputFile < 0) return false;
    snprintf(InputPath, sizeof InputPath, "/proc/self/fd/%d", InputFile);
    PutKnownPicture(&App.TextureTable[SLOT]);
    return true;
}

}  // namespace

// The loader's reports would flood the fuzzer's output; what matters is the slot.
void PlatformReportProblem(const char*) {}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = Prepare();
    if (!ready) Fail("cannot set up the slot and the input file");
    if (ftruncate(InputFile, 0) != 0 || pwrite(InputFile, data, size, 0) != static_cast<ssize_t>(size))
        Fail("cannot write the input file");

    TextureSlot& slot = App.TextureTable[SLOT];
    const TextureSlot before = slot;
    if (!LoadBitmapTexture(InputPath, SLOT)) {
        if (slot.Pixels != before.Pixels || slot.Width != before.Width || slot.Height != before.Height ||
            slot.BytesPerPixel != before.BytesPerPixel)
            Fail("a refused file changed the slot");
        if (memcmp(slot.Pixels, KNOWN_PIXELS, sizeof KNOWN_PIXELS) != 0) Fail("a refused file changed the pixels");
        return 0;
    }
    if (slot.Width < 1 || slot.Width > MAX_SIDE || slot.Height < 1 || slot.Height > MAX_SIDE) Fail("a side out of range");
    if (slot.BytesPerPixel != 3 || !slot.Pixels) Fail("an accepted file left no pixels");
    const size_t blockBytes = static_cast<size_t>(slot.Width) * slot.Height * 3;
    // Under AddressSanitizer the usable size is exactly the size asked for.
    if (malloc_usable_size(slot.Pixels) != blockBytes) Fail("the pixel block is not width x height x 3 bytes");
    volatile uint8_t sink = 0;
    for (size_t i = 0; i < blockBytes; i++) sink = slot.Pixels[i];
    (void)sink;
    PutKnownPicture(&slot);
    return 0;
}

// The exact GL calls that open a window: its projection, the upload of the six pictures and the
// fixed GL state, recorded in place of GL while the real window opens, argument for argument.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/app_state.h"
#include "core/zul_defs.h"
#include "app/window.h"
#include "support/gl_stream.h"
#include "support/gl_window.h"
#include "support/recording_gl.h"

namespace {

// The pictures the tests put into slots 0 to 5, each of its own size.
const int32_t PICTURE_SIZES[SCENE_TEXTURE_COUNT][2] = {{2, 3}, {5, 1}, {1, 4}, {3, 3}, {4, 2}, {7, 1}};

// The aspect comes in as text because the calls are compared as text, down to the last printed
// digit. The trailing MODELVIEW and Identity are part of the expectation: the projection matrix
// must not stay selected.
std::string Projection(int width, int height, const std::string& aspect) {
    // The near plane is 0.1 in single precision, widened to double.
    return "Viewport(0,0," + std::to_string(width) + "," + std::to_string(height) + ") MatrixMode(PROJECTION) Identity " +
           "Perspective(45," + aspect + ",0.10000000149011612,100) MatrixMode(MODELVIEW) Identity";
}

// Texture names count from 1 and slots from 0, so slot 2 is bound as name 3. The size and the
// pixel token are passed in because a slot without pixels differs in just those two.
std::string Upload(int k, const std::string& size, const std::string& pixels) {
    return "Bind(" + std::to_string(k + 1) + ") TexParameter(TEXTURE_2D,MAG_FILTER,NEAREST) " +
           "TexParameter(TEXTURE_2D,MIN_FILTER,NEAREST) TexImage(TEXTURE_2D,0,3," + size + ",0,RGB,UBYTE," + pixels + ")";
}

// A missingSlot of -1 matches no slot, so all six pictures are expected with their own pixels. The
// order matters: the alignment is read before it is set to 1 and put back after the last upload.
// Alignment 1 is needed because rows of three-byte pixels need not end on a multiple of 4: the 2 x
// 3 picture has rows of 6 bytes, which an alignment of 4 would step over as 8.
std::string Uploads(int missingSlot, int restoredAlignment) {
    std::string text = "GenTextures(6,TextureNames) GetInteger(UNPACK_ALIGNMENT) PixelStore(UNPACK_ALIGNMENT,1)";
    for (int k = 0; k < SCENE_TEXTURE_COUNT; k++) {
        const std::string size = std::to_string(PICTURE_SIZES[k][0]) + "," + std::to_string(PICTURE_SIZES[k][1]);
        text += " " + (k == missingSlot ? Upload(k, "1,1", "elsewhere") : Upload(k, size, "Slot" + std::to_string(k)));
    }
    return text + " PixelStore(UNPACK_ALIGNMENT," + std::to_string(restoredAlignment) + ")";
}

// The clear colour's blue is 229/255, which every driver reads back as 229.
const std::string FIXED_STATE =
    "Enable(TEXTURE_2D) ShadeModel(SMOOTH) ClearColor(1,0,0.8980392,0) ClearDepth(1) Enable(DEPTH_TEST) "
    "DepthFunc(LEQUAL) Hint(PERSPECTIVE_CORRECTION_HINT,NICEST) Colour(1,1,1,0.5) "
    "BlendFunc(SRC_ALPHA,ONE_MINUS_SRC_ALPHA)";
// 4/3 as a double with 17 significant digits; the zoomed windows share it, since 960/720, 320/240,
// 640/480 and 1280/960 are the same ratio.
const std::string FOUR_THIRDS = "1.3333333333333333";

std::vector<std::string> CallTokens(const std::vector<GlCall>& calls) {
    std::vector<std::string> tokens;
    for (const GlCall& call : calls) tokens.push_back(CallToken(call));
    return tokens;
}

// Owns the pixel buffers that the texture table points to during a test, and keeps the table and
// zoom found at the start so that TearDown can bring them back.
class WindowSetupCalls : public ::testing::Test {
  protected:
    TextureSlot SavedSlots[SCENE_TEXTURE_COUNT];
    std::vector<uint8_t> Pictures[SCENE_TEXTURE_COUNT];
    int32_t SavedZoom = 1;

    void SetUp() override {
        ResetAppForTest();
        ASSERT_TRUE(EnsureTestWindow(1));
        SavedZoom = App.ZoomFactor;
        memcpy(SavedSlots, App.TextureTable, sizeof SavedSlots);
        // Three bytes a pixel, so the 7 x 1 picture takes 21 bytes.
        for (int k = 0; k < SCENE_TEXTURE_COUNT; k++) Pictures[k].assign(PICTURE_SIZES[k][0] * PICTURE_SIZES[k][1] * 3, 0);
    }

    // Runs before every case because one case clears the pixels of slot 2; without the refill the
    // cases after it would upload the grey pixel again.
    void FillSlots() {
        for (int k = 0; k < SCENE_TEXTURE_COUNT; k++) {
            App.TextureTable[k] = TextureSlot{Pictures[k].data(), PICTURE_SIZES[k][0], PICTURE_SIZES[k][1], 3};
        }
    }

    // The window is opened again outside the recording, so that its context holds the pictures.
    void TearDown() override {
        // The table must be restored before the window opens again, since opening uploads from it.
        // The test's own pointers lead into Pictures, which goes away with the fixture.
        memcpy(App.TextureTable, SavedSlots, sizeof SavedSlots);
        CloseRenderWindow();
        EXPECT_TRUE(EnsureTestWindow(SavedZoom));
    }
};

TEST_F(WindowSetupCalls, OpeningAWindowSendsExactlyTheseCalls) {
    struct Case {
        const char* What;
        std::function<bool(GlRecording&)> Open;
        std::string Expected;
    };
    // Returns a function that holds its own copy of the zoom. It closes the window with the
    // recorder already in place, yet the expected text starts at the Viewport call.
    auto openAtZoom = [](int zoom) {
        return [zoom](GlRecording&) {
            CloseRenderWindow();
            return OpenZoomedWindow(zoom);
        };
    };
    const Case cases[] = {
        {"zoom 3: the projection of a 960 x 720 window, the six pictures, the fixed state", openAtZoom(3),
         Projection(960, 720, FOUR_THIRDS) + " " + Uploads(-1, 4) + " " + FIXED_STATE},
        {"zoom 1: a 320 x 240 window, the same aspect", openAtZoom(1),
         Projection(320, 240, FOUR_THIRDS) + " " + Uploads(-1, 4) + " " + FIXED_STATE},
        {"a slot without pixels is uploaded as one grey pixel",
         [](GlRecording&) {
             App.TextureTable[2].Pixels = nullptr;
             CloseRenderWindow();
             return OpenZoomedWindow(2);
         },
         Projection(640, 480, FOUR_THIRDS) + " " + Uploads(2, 4) + " " + FIXED_STATE},
        {"the unpack alignment found before the upload is put back after it",
         [](GlRecording& recording) {
             // This is what the recorder answers when the alignment is asked for. Being 8 and not
             // the 4 of the other cases, it shows that the restored value is the one read and not
             // a constant.
             recording.IntegerAnswer = 8;
             CloseRenderWindow();
             return OpenZoomedWindow(4);
         },
         Projection(1280, 960, FOUR_THIRDS) + " " + Uploads(-1, 8) + " " + FIXED_STATE},
        {"a projection for a height of 0 is one for a height of 1",
         [](GlRecording&) {
             // The height of 0 would be the divisor of the aspect; taken as 1 it gives 320/1,
             // hence the aspect "320". No window is opened, so no uploads are expected.
             SetupProjection(320, 0);
             return true;
         },
         Projection(320, 1, "320")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        FillSlots();
        // A new recorder for each case starts with no calls, and it is gone before the next case
        // and before TearDown reopens the window.
        GlRecording recording;
        ASSERT_TRUE(c.Open(recording));
        ExpectTokens(CallTokens(recording.Calls), c.Expected);
    }
}

}  // namespace

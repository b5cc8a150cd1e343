// Words for recorded GL calls and the comparison of two streams of them.
#include "support/gl_stream.h"

#include <gtest/gtest.h>

#include <charconv>
#include <sstream>

#include "core/app_state.h"
#include "core/zul_defs.h"

namespace {

// 0.2f shows as 0.2, while 0.2 rounded from double precision to a neighbouring float would not;
// 0.1f widened to double shows as 0.10000000149011612.
template <typename T>
std::string Number(T v) {
    // The longest shortest form of a double takes 24 characters, as in -2.2250738585072014e-308,
    // so 32 are enough. to_chars writes no terminating zero, so the string is cut at the end
    // pointer it returns.
    char text[32];
    return std::string(text, std::to_chars(text, text + sizeof text, v).ptr);
}

// Joins n values with commas and no spaces. ExpectTokens splits the expected text at white space,
// so a token holding a space could never match one expected word.
template <typename T>
std::string Numbers(const T* v, int n) {
    std::string text;
    for (int i = 0; i < n; i++) text += (i ? "," : "") + Number(v[i]);
    return text;
}

std::string EnumName(uint32_t e) {
    // A combined mask matches only as a whole: both clear bits together read COLOUR|DEPTH, while
    // the colour bit alone falls through to its decimal number, 16384. The case values must stay
    // distinct, since GL reuses small numbers for unrelated enums.
    switch (e) {
    case GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT: return "COLOUR|DEPTH";
    case GL_TEXTURE_2D: return "TEXTURE_2D";
    case GL_BLEND: return "BLEND";
    case GL_DEPTH_TEST: return "DEPTH_TEST";
    case GL_RGB: return "RGB";
    case GL_RGBA: return "RGBA";
    case GL_UNSIGNED_BYTE: return "UBYTE";
    case GL_PROJECTION: return "PROJECTION";
    case GL_MODELVIEW: return "MODELVIEW";
    case GL_SMOOTH: return "SMOOTH";
    case GL_LEQUAL: return "LEQUAL";
    case GL_PERSPECTIVE_CORRECTION_HINT: return "PERSPECTIVE_CORRECTION_HINT";
    case GL_NICEST: return "NICEST";
    case GL_SRC_ALPHA: return "SRC_ALPHA";
    case GL_ONE_MINUS_SRC_ALPHA: return "ONE_MINUS_SRC_ALPHA";
    case GL_TEXTURE_MAG_FILTER: return "MAG_FILTER";
    case GL_TEXTURE_MIN_FILTER: return "MIN_FILTER";
    case GL_NEAREST: return "NEAREST";
    case GL_UNPACK_ALIGNMENT: return "UNPACK_ALIGNMENT";
    default: return std::to_string(e);
    }
}

// The pointer must equal the start of a buffer; one row further in gives "elsewhere". The first
// match wins, in the order tested.
std::string BufferName(const void* pixels) {
    if (pixels == App.ReadbackBuffer) return "ReadbackBuffer";
    if (pixels == App.FrameBuffer) return "FrameBuffer";
    if (pixels == App.TextureNames) return "TextureNames";
    for (int32_t k = 0; k < SCENE_TEXTURE_COUNT; k++) {
        // The first test allows calls made before the texture table exists. The second keeps a
        // null pointer from being named after a slot whose Pixels is null.
        if (App.TextureTable && pixels && pixels == App.TextureTable[k].Pixels) return "Slot" + std::to_string(k);
    }
    return "elsewhere";
}

std::vector<std::string> SplitWords(const std::string& text) {
    // Extraction skips any run of spaces, tabs and line ends, so a test may lay its expected
    // stream out over several lines.
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string word; in >> word;) words.push_back(word);
    return words;
}

}  // namespace

std::string CallToken(const GlCall& c) {
    // Only the first four integers are joined here; TexImage2D has five and joins its own.
    const std::string ints = Numbers(c.I, 4);
    const std::string floats4 = Numbers(c.F, 4);
    // There is no default case, so a compiler that checks enum switches can point out an operation
    // added to GL_ENTRY_POINTS without a word here.
    switch (c.Op) {
    case GlOp::Clear: return "Clear(" + EnumName(c.E[0]) + ")";
    case GlOp::Viewport: return "Viewport(" + ints + ")";
    case GlOp::LoadIdentity: return "Identity";
    case GlOp::PushMatrix: return "Push";
    case GlOp::PopMatrix: return "Pop";
    case GlOp::Translatef: return "T(" + Numbers(c.F, 3) + ")";
    case GlOp::Scalef: return "S(" + Numbers(c.F, 3) + ")";
    case GlOp::Rotatef: return "R(" + floats4 + ")";
    case GlOp::BindTexture:
        // The usual target is left out to keep streams short, and another target is spelled out,
        // so the two kinds of bind cannot be confused.
        return c.E[0] == GL_TEXTURE_2D ? "Bind(" + std::to_string(c.E[1]) + ")"
                                       : "Bind(" + EnumName(c.E[0]) + "," + std::to_string(c.E[1]) + ")";
    case GlOp::Begin: return c.E[0] == GL_QUADS ? "Begin" : "Begin(" + EnumName(c.E[0]) + ")";
    case GlOp::End: return "End";
    case GlOp::Normal3f: return "N(" + Numbers(c.F, 3) + ")";
    case GlOp::TexCoord2f: return "TC(" + Numbers(c.F, 2) + ")";
    case GlOp::Vertex3f: return "V(" + Numbers(c.F, 3) + ")";
    case GlOp::ReadPixels:
        // A read of the whole frame comes out as Read(0,0,320,240,RGBA,UBYTE,ReadbackBuffer).
        return "Read(" + ints + "," + EnumName(c.E[0]) + "," + EnumName(c.E[1]) + "," + BufferName(c.Pixels) + ")";
    case GlOp::Enable: return "Enable(" + EnumName(c.E[0]) + ")";
    case GlOp::Disable: return "Disable(" + EnumName(c.E[0]) + ")";
    case GlOp::PixelZoom: return "Zoom(" + Numbers(c.F, 2) + ")";
    case GlOp::DrawPixels:
        return "Draw(" + Numbers(c.I, 2) + "," + EnumName(c.E[0]) + "," + EnumName(c.E[1]) + "," +
               BufferName(c.Pixels) + ")";
    case GlOp::MatrixMode: return "MatrixMode(" + EnumName(c.E[0]) + ")";
    case GlOp::Perspective: return "Perspective(" + Numbers(c.D, 4) + ")";
    case GlOp::ShadeModel: return "ShadeModel(" + EnumName(c.E[0]) + ")";
    case GlOp::ClearColor: return "ClearColor(" + floats4 + ")";
    case GlOp::ClearDepth: return "ClearDepth(" + Number(c.D[0]) + ")";
    case GlOp::DepthFunc: return "DepthFunc(" + EnumName(c.E[0]) + ")";
    case GlOp::Hint: return "Hint(" + EnumName(c.E[0]) + "," + EnumName(c.E[1]) + ")";
    case GlOp::Color4f: return "Colour(" + floats4 + ")";
    case GlOp::BlendFunc: return "BlendFunc(" + EnumName(c.E[0]) + "," + EnumName(c.E[1]) + ")";
    case GlOp::GenTextures: return "GenTextures(" + std::to_string(c.I[0]) + "," + BufferName(c.Pixels) + ")";
    case GlOp::TexParameteri:
        return "TexParameter(" + EnumName(c.E[0]) + "," + EnumName(c.E[1]) + "," +
               EnumName(static_cast<uint32_t>(c.I[0])) + ")";
    case GlOp::TexImage2D:
        // The five integers are level, internal format, width, height and border. The internal
        // format therefore appears as a number (6408 for GL_RGBA), while the pixel format after
        // them has its name.
        return "TexImage(" + EnumName(c.E[0]) + "," + Numbers(c.I, 5) + "," + EnumName(c.E[1]) + "," +
               EnumName(c.E[2]) + "," + BufferName(c.Pixels) + ")";
    case GlOp::PixelStorei: return "PixelStore(" + EnumName(c.E[0]) + "," + std::to_string(c.I[0]) + ")";
    case GlOp::GetIntegerv: return "GetInteger(" + EnumName(c.E[0]) + ")";
    }
    return "?";
}

void ExpectTokens(const std::vector<std::string>& actual, const std::string& expectedText) {
    const std::vector<std::string> expected = SplitWords(expectedText);
    size_t at = 0;
    while (at < actual.size() && at < expected.size() && actual[at] == expected[at]) at++;
    // The loop stops at the end of the shorter stream, so both lengths must be tested: a stream
    // that is only the beginning of the other still fails.
    if (at == actual.size() && at == expected.size()) return;
    auto around = [at](const std::vector<std::string>& words) {
        std::string text;
        // Shows up to six words before the parting and five after it: at 10 gives words 4 to 15.
        // The test before the subtraction keeps the unsigned index from wrapping. A stream that
        // ended at the parting has no >> mark.
        for (size_t i = at > 6 ? at - 6 : 0; i < words.size() && i < at + 6; i++)
            text += (i == at ? " >>" : " ") + words[i];
        return text;
    };
    // This failure does not stop the test. The count is that of the expected words, so one surplus
    // call after five correct ones reads "call 5 of 5".
    ADD_FAILURE() << "the streams part at call " << at << " of " << expected.size() << "\n  expected:" << around(expected)
                  << "\n  recorded:" << around(actual);
}

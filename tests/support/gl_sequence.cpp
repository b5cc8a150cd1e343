// Runs call sequences on fresh contexts, straight or through the batching layer, and compares them.
#include "support/gl_sequence.h"

#include <SDL.h>

#include <cstdio>
#include <cstring>
#include <type_traits>

#include "platform/gl_batch/gl_adapter.h"

namespace {

constexpr size_t NOISE_BYTES = 1 << 20;
constexpr uint8_t UNWRITTEN = 0xA5;  // what the answer buffers hold before the call

const std::vector<uint8_t>& Noise() {
    static std::vector<uint8_t> noise = [] {
        std::vector<uint8_t> bytes(NOISE_BYTES);
        uint32_t state = 7;
        for (uint8_t& b : bytes) {
            state = state * 1664525u + 1013904223u;
            b = static_cast<uint8_t>(state >> 24);
        }
        return bytes;
    }();
    return noise;
}

// Puts numbers into the call's arrays in the order and kinds of the entry point's parameters.
struct Packer {
    SequenceCall& Call;
    const std::vector<double>& Numbers;
    size_t Next = 0;
    int F = 0, D = 0, I = 0, E = 0;
    double Take() { return Next < Numbers.size() ? Numbers[Next++] : 0.0; }
    template <typename T>
    void Put() {
        if constexpr (std::is_pointer_v<T>) {
            // made by the run
        } else if constexpr (std::is_same_v<T, GLfloat>) {
            Call.F[F++] = static_cast<float>(Take());
        } else if constexpr (std::is_same_v<T, GLdouble>) {
            Call.D[D++] = Take();
        } else if constexpr (std::is_same_v<T, GLint>) {
            Call.I[I++] = static_cast<int32_t>(Take());
        } else {
            Call.E[E++] = static_cast<uint32_t>(static_cast<int64_t>(Take()));
        }
    }
};

template <typename... P>
void PackInto(Packer& packer, void(APIENTRY*)(P...)) {
    (packer.template Put<P>(), ...);
}

const char* OpName(GlOp op) {
    switch (op) {
#define GL_SEQUENCE_NAME(name, gl, parameters, arguments) \
    case GlOp::name:                                      \
        return #gl;
        GL_ENTRY_POINTS(GL_SEQUENCE_NAME)
#undef GL_SEQUENCE_NAME
    }
    return "?";
}

// The pack layout as GL keeps it, to size the read-back buffers.
struct PackLayout {
    int32_t Alignment = 4, RowLength = 0, SkipRows = 0, SkipPixels = 0;
    void Take(uint32_t pname, int32_t value) {
        if (pname == GL_PACK_ALIGNMENT && (value == 1 || value == 2 || value == 4 || value == 8)) Alignment = value;
        if (value >= 0 && pname == GL_PACK_ROW_LENGTH) RowLength = value;
        if (value >= 0 && pname == GL_PACK_SKIP_ROWS) SkipRows = value;
        if (value >= 0 && pname == GL_PACK_SKIP_PIXELS) SkipPixels = value;
    }
    // Room for any format of at most four bytes a pixel, with some to spare.
    size_t Bytes(int32_t width, int32_t height) const {
        if (width <= 0 || height <= 0) return 64;
        const size_t rowPixels = RowLength > 0 ? RowLength : width;
        const size_t stride = (rowPixels * 4 + 7) / 8 * 8;
        return (SkipRows + height) * stride + (SkipPixels + width) * 4 + 64;
    }
};

void RunCalls(const GlTable& table, const std::vector<SequenceCall>& calls, Outcome& outcome) {
    PackLayout pack;
    bool inBegin = false;
    for (const SequenceCall& call : calls) {
        std::vector<uint8_t> answer;
        void* pointer = const_cast<uint8_t*>(Noise().data());
        if (call.Op == GlOp::GenTextures) answer.assign(8 * sizeof(GLuint), UNWRITTEN);
        if (call.Op == GlOp::GetIntegerv) answer.assign(16 * sizeof(GLint), UNWRITTEN);
        if (call.Op == GlOp::ReadPixels) answer.assign(pack.Bytes(call.I[2], call.I[3]), UNWRITTEN);
        if (call.Op == GlOp::PixelStorei) pack.Take(call.E[0], call.I[0]);
        if (call.Op == GlOp::GenTextures && (call.I[0] > 8)) continue;  // never made so
        if (!answer.empty()) pointer = answer.data();
        SequenceCall withPointer = call;
        withPointer.Pixels = pointer;
        ReplayCall(withPointer, table);
        if (call.Op == GlOp::Begin && call.E[0] <= GL_POLYGON) inBegin = true;
        if (call.Op == GlOp::End) inBegin = false;
        // glGetError itself is refused between glBegin and glEnd: the errors of the calls there
        // are asked for after the glEnd, where GL keeps the first of them.
        outcome.Errors.push_back(inBegin ? 0 : glGetError());
        if (!answer.empty()) {
            outcome.Answers.push_back(answer);
            outcome.ColourAnswers.push_back(call.Op == GlOp::ReadPixels && call.E[0] != GL_DEPTH_COMPONENT);
            outcome.ReadBacks.push_back(call.Op == GlOp::ReadPixels);
        }
    }
}

void ReadWindow(Outcome& outcome) {
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glPixelStorei(GL_PACK_SKIP_ROWS, 0);
    glPixelStorei(GL_PACK_SKIP_PIXELS, 0);
    const size_t pixels = static_cast<size_t>(outcome.Width) * outcome.Height;
    outcome.Colour.assign(pixels * 4, 0);
    outcome.Depth.assign(pixels * 4, 0);
    glReadPixels(0, 0, outcome.Width, outcome.Height, GL_RGBA, GL_UNSIGNED_BYTE, outcome.Colour.data());
    glReadPixels(0, 0, outcome.Width, outcome.Height, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, outcome.Depth.data());
}

// Writes the arguments in the parameters' order, each kind from its own array.
struct Printer {
    const SequenceCall& Call;
    std::string Out;
    int F = 0, D = 0, I = 0, E = 0;
    template <typename T>
    void Put() {
        char buffer[64];
        if (!Out.empty()) Out += ", ";
        if constexpr (std::is_pointer_v<T>) {
            snprintf(buffer, sizeof buffer, "buffer");
        } else if constexpr (std::is_same_v<T, GLfloat>) {
            snprintf(buffer, sizeof buffer, "%.9gf", Call.F[F++]);
        } else if constexpr (std::is_same_v<T, GLdouble>) {
            snprintf(buffer, sizeof buffer, "%.17g", Call.D[D++]);
        } else if constexpr (std::is_same_v<T, GLint>) {
            snprintf(buffer, sizeof buffer, "%d", Call.I[I++]);
        } else {
            const uint32_t value = Call.E[E++];
            snprintf(buffer, sizeof buffer, value >= 0x100 ? "0x%04x" : "%u", value);
        }
        Out += buffer;
    }
};

template <typename... P>
void PrintArguments(Printer& printer, void(APIENTRY*)(P...)) {
    (printer.template Put<P>(), ...);
}

}  // namespace

SequenceCall Call(GlOp op, std::vector<double> numbers) {
    SequenceCall call{};
    call.Op = op;
    Packer packer{call, numbers};
    const GlTable table = SystemGlTable();
    switch (op) {
#define GL_SEQUENCE_PACK(name, gl, parameters, arguments) \
    case GlOp::name:                                      \
        PackInto(packer, table.name);                     \
        break;
        GL_ENTRY_POINTS(GL_SEQUENCE_PACK)
#undef GL_SEQUENCE_PACK
    }
    return call;
}

Outcome RunSequence(const std::vector<SequenceCall>& calls, bool throughLayer) {
    Outcome outcome;
    SDL_Window* window = SDL_GL_GetCurrentWindow();
    SDL_GLContext previous = SDL_GL_GetCurrentContext();
    if (!window) return outcome;
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (!context) return outcome;
    SDL_GL_MakeCurrent(window, context);
    SDL_GL_GetDrawableSize(window, &outcome.Width, &outcome.Height);
    // The window's buffers outlive its contexts: each run starts from the cleared values.
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    const GlTable saved = Gl;
    Gl = throughLayer ? AdapterGlTable() : SystemGlTable();
    if (throughLayer) AdapterStartContext();
    RunCalls(Gl, calls, outcome);
    if (throughLayer) AdapterFlush();
    ReadWindow(outcome);
    Gl = saved;
    SDL_GL_MakeCurrent(window, previous);
    SDL_GL_DeleteContext(context);
    if (throughLayer) AdapterStartContext();
    return outcome;
}

bool ColourGivenInsideBegin(const std::vector<SequenceCall>& calls) {
    bool inBegin = false;
    for (const SequenceCall& call : calls) {
        if (call.Op == GlOp::Begin) inBegin = true;
        if (call.Op == GlOp::End) inBegin = false;
        if (call.Op == GlOp::Color4f && inBegin) return true;
    }
    return false;
}

namespace {

// Colours are compared within one step: Mesa's immediate mode carries a colour other than white
// with every corner and interpolates it, and cuts quads into triangles otherwise than its arrays,
// where the layer's batches hold the colour constant; textured colours may then round apart.
bool Near(uint8_t a, uint8_t b) { return a == b || a + 1 == b || b + 1 == a; }

// Depths within four steps of the 24-bit depth buffer (256 each in the 32-bit reading): a flat
// quad cut into triangles the other way, or drawn alone rather than with others, rounds its
// depths apart by that much.
bool SamePixel(const Outcome& a, const Outcome& b, size_t i, bool depthOnly) {
    for (size_t c = 0; c < 4 && !depthOnly; c++) {
        if (!Near(a.Colour[i + c], b.Colour[i + c])) return false;
    }
    uint32_t depthA, depthB;
    memcpy(&depthA, &a.Depth[i], 4);
    memcpy(&depthB, &b.Depth[i], 4);
    return (depthA > depthB ? depthA - depthB : depthB - depthA) <= 4 * 256;
}

}  // namespace

int32_t DifferingPixels(const Outcome& a, const Outcome& b) {
    if (a.Colour.size() != b.Colour.size()) return -1;
    int32_t differing = 0;
    for (size_t i = 0; i < a.Colour.size(); i += 4) differing += SamePixel(a, b, i, false) ? 0 : 1;
    return differing;
}

std::string CompareOutcomes(const Outcome& direct, const Outcome& layered, int32_t toleratedPixels, bool depthOnly) {
    char text[256];
    if (direct.Errors.size() != layered.Errors.size()) return "the runs made different numbers of calls";
    for (size_t k = 0; k < direct.Errors.size(); k++) {
        if (direct.Errors[k] != layered.Errors[k]) {
            snprintf(text, sizeof text, "call %zu: glGetError 0x%04x straight, 0x%04x through the layer", k + 1,
                     direct.Errors[k], layered.Errors[k]);
            return text;
        }
    }
    for (size_t k = 0; k < direct.Answers.size(); k++) {
        const std::vector<uint8_t>& a = direct.Answers[k];
        const std::vector<uint8_t>& b = layered.Answers[k];
        if (depthOnly && direct.ColourAnswers[k]) continue;
        // A read-back may differ where the window may: in up to four bytes for each pixel tolerated.
        size_t differingBytes = 0;
        for (size_t i = 0; i < a.size(); i++) {
            const bool differs = direct.ReadBacks[k] ? !Near(a[i], b[i]) : a[i] != b[i];
            differingBytes += differs ? 1 : 0;
            if (differs && (!direct.ReadBacks[k] || differingBytes > 4 * static_cast<size_t>(toleratedPixels))) {
                snprintf(text, sizeof text, "answer %zu (of a GenTextures, GetIntegerv or ReadPixels): byte %zu is %u straight, %u through the layer",
                         k + 1, i, a[i], b[i]);
                return text;
            }
        }
    }
    int32_t differing = 0;
    for (size_t i = 0; i < direct.Colour.size(); i += 4) differing += SamePixel(direct, layered, i, depthOnly) ? 0 : 1;
    if (differing > toleratedPixels) {
        for (size_t i = 0; i < direct.Colour.size(); i += 4) {
            if (SamePixel(direct, layered, i, depthOnly)) continue;
            uint32_t depthA, depthB;
            memcpy(&depthA, &direct.Depth[i], 4);
            memcpy(&depthB, &layered.Depth[i], 4);
            const size_t p = i / 4;
            snprintf(text, sizeof text,
                     "%d pixels differ; the first at (%zu, %zu): colour %u,%u,%u,%u depth %u straight, %u,%u,%u,%u depth %u through the layer",
                     differing, p % direct.Width, p / direct.Width, direct.Colour[i], direct.Colour[i + 1],
                     direct.Colour[i + 2], direct.Colour[i + 3], depthA, layered.Colour[i], layered.Colour[i + 1],
                     layered.Colour[i + 2], layered.Colour[i + 3], depthB);
            return text;
        }
    }
    return "";
}

std::string SequenceText(const std::vector<SequenceCall>& calls) {
    std::string text;
    const GlTable table = SystemGlTable();
    for (const SequenceCall& call : calls) {
        Printer printer{call, ""};
        switch (call.Op) {
#define GL_SEQUENCE_PRINT(name, gl, parameters, arguments) \
    case GlOp::name:                                       \
        PrintArguments(printer, table.name);               \
        break;
            GL_ENTRY_POINTS(GL_SEQUENCE_PRINT)
#undef GL_SEQUENCE_PRINT
        }
        text += std::string("    ") + OpName(call.Op) + "(" + printer.Out + ");\n";
    }
    return text;
}

// The recording GL table: one function for each entry point, each appending its call to the live
// recording, and the replay that hands recorded calls to a table again.
#include "support/recording_gl.h"

#include <tuple>
#include <type_traits>

namespace {

GlRecording* Live = nullptr;

// Puts each argument into the array of its kind, in order.
struct ArgumentPacker {
    GlCall& Call;
    int F = 0, D = 0, I = 0, E = 0;
    void Put(GLfloat v) { Call.F[F++] = v; }
    void Put(GLdouble v) { Call.D[D++] = v; }
    void Put(GLint v) { Call.I[I++] = v; }
    void Put(GLuint v) { Call.E[E++] = v; }
    void Put(const void* p) { Call.Pixels = p; }
};

// Takes the arguments back out in the same order.
struct ArgumentTaker {
    const GlCall& Call;
    int F = 0, D = 0, I = 0, E = 0;
    template <typename T>
    T Take() {
        if constexpr (std::is_pointer_v<T>) {
            return static_cast<T>(const_cast<void*>(Call.Pixels));
        } else if constexpr (std::is_same_v<T, GLfloat>) {
            return Call.F[F++];
        } else if constexpr (std::is_same_v<T, GLdouble>) {
            return Call.D[D++];
        } else if constexpr (std::is_same_v<T, GLint>) {
            return Call.I[I++];
        } else {
            static_assert(std::is_same_v<T, GLuint>, "a GL parameter of a kind that GlCall does not keep");
            return Call.E[E++];
        }
    }
};

// The calls whose results the core goes on to use are answered as a fresh context would.
void Answer(const GlCall& call) {
    void* result = const_cast<void*>(call.Pixels);
    if (call.Op == GlOp::GenTextures) {
        for (int32_t i = 0; i < call.I[0]; i++) static_cast<GLuint*>(result)[i] = Live->NextTextureName++;
    } else if (call.Op == GlOp::GetIntegerv) {
        *static_cast<GLint*>(result) = Live->IntegerAnswer;
    }
}

// Recorder{op}(arguments...) records one call, so each entry point's argument list can follow
// the operation as it stands in GL_ENTRY_POINTS.
struct Recorder {
    GlOp Op;
    template <typename... Arguments>
    void operator()(Arguments... arguments) const {
        GlCall call{};
        call.Op = Op;
        [[maybe_unused]] ArgumentPacker packer{call};
        (packer.Put(arguments), ...);
        Live->Calls.push_back(call);
        Answer(call);
    }
};

#define GL_RECORDER(name, gl, parameters, arguments) \
    void APIENTRY Record##name parameters { Recorder{GlOp::name} arguments; }
GL_ENTRY_POINTS(GL_RECORDER)
#undef GL_RECORDER

GlTable RecordingTable() {
    GlTable table;
#define GL_RECORDING_ENTRY(name, gl, parameters, arguments) table.name = Record##name;
    GL_ENTRY_POINTS(GL_RECORDING_ENTRY)
#undef GL_RECORDING_ENTRY
    return table;
}

// Braced initialisation takes the arguments left to right, as they were packed.
template <typename... Parameters>
void Replay(void(APIENTRY* entry)(Parameters...), const GlCall& call) {
    [[maybe_unused]] ArgumentTaker taker{call};
    std::tuple<Parameters...> arguments{taker.Take<Parameters>()...};
    std::apply(entry, arguments);
}

}  // namespace

GlRecording::GlRecording() : Previous(Gl) {
    Live = this;
    Gl = RecordingTable();
}

GlRecording::~GlRecording() {
    Gl = Previous;
    Live = nullptr;
}

void ReplayCall(const GlCall& call, const GlTable& table) {
    switch (call.Op) {
#define GL_REPLAY(name, gl, parameters, arguments) \
    case GlOp::name: Replay(table.name, call); break;
        GL_ENTRY_POINTS(GL_REPLAY)
#undef GL_REPLAY
    }
}

void ReplayCalls(const std::vector<GlCall>& calls, const GlTable& table) {
    for (const GlCall& call : calls) ReplayCall(call, table);
}

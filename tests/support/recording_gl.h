// A recording GL table: while a GlRecording lives, every GL call that the core makes is written
// into its list instead of reaching GL, so tests can compare the exact stream of a frame or of a
// window's set-up, and the benchmarks can replay it.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/gl_api.h"

// One operation for every entry point of the table, under the table member's name.
enum class GlOp : uint8_t {
#define GL_RECORDED_OP(name, gl, parameters, arguments) name,
    GL_ENTRY_POINTS(GL_RECORDED_OP)
#undef GL_RECORDED_OP
};

// One call with its arguments, each kind in its own array in the order GL takes them:
// Translatef (x, y, z) is F[0..2], TexImage2D (target, level, internal format, width, height,
// border, format, type, pixels) is E[0], I[0..4], E[1], E[2] and Pixels.
struct GlCall {
    GlOp Op;
    float F[4];          // GLfloat
    double D[4];         // GLdouble, GLclampd
    int32_t I[5];        // GLint, GLsizei
    uint32_t E[3];       // GLenum, GLuint, GLbitfield
    const void* Pixels;  // the one pointer: pixels, texture names, the integer asked for
};

struct GlRecording {
    std::vector<GlCall> Calls;
    // What the recorder answers in GL's place: glGenTextures hands out names counting up from
    // NextTextureName, glGetIntegerv gives IntegerAnswer whatever it is asked.
    GLuint NextTextureName = 1;
    GLint IntegerAnswer = 4;

    GlRecording();   // puts the recorder in the table; one recording at a time
    ~GlRecording();  // puts back the table that was there before
    GlRecording(const GlRecording&) = delete;
    GlRecording& operator=(const GlRecording&) = delete;

  private:
    GlTable Previous;
};

// Makes the recorded calls again, through the given table.
void ReplayCall(const GlCall& call, const GlTable& table);
void ReplayCalls(const std::vector<GlCall>& calls, const GlTable& table);

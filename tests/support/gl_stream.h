// Recorded GL calls as short words, one a call, and the comparison of such a stream with the one
// a test expects, which shows where the two part.
#pragma once

#include <string>
#include <vector>

#include "support/recording_gl.h"

// One call: GL_TEXTURE_2D binds and GL_QUADS begins are written short ("Bind(13)", "Begin"),
// floats and doubles as the shortest text that reads back as the same value, enums by name, and
// pointers by the buffer of AppState they point into ("FrameBuffer", "Slot2"; "elsewhere").
std::string CallToken(const GlCall& call);

// Fails the test, with a few calls of context, where the two streams part.
// expectedText holds the expected words separated by white space.
void ExpectTokens(const std::vector<std::string>& actual, const std::string& expectedText);

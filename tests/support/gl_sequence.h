// Sequences of the GL table's calls run on a fresh context, straight to GL or through the batching
// layer, and what each run gives: every call's glGetError, every answer and read-back, and the
// colour and depth left in the window. The layer's fuzzer and its table of cases compare the two.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/recording_gl.h"

// One call of the table with its arguments; the pointer arguments are made by the run:
// TexImage2D and DrawPixels read from a fixed noise picture, GenTextures, GetIntegerv and
// ReadPixels write into buffers whose bytes the outcome keeps.
using SequenceCall = GlCall;

// Short constructors, one per entry point that takes arguments of more than one kind.
SequenceCall Call(GlOp op, std::vector<double> numbers = {});

struct Outcome {
    std::vector<uint32_t> Errors;                 // glGetError after each call
    std::vector<std::vector<uint8_t>> Answers;    // GenTextures, GetIntegerv and ReadPixels, in order
    std::vector<bool> ColourAnswers;              // for each answer: a read-back of colours
    std::vector<bool> ReadBacks;                  // for each answer: a read-back of pixels
    std::vector<uint8_t> Colour, Depth;           // the whole window at the end, RGBA and 32-bit depth
    int32_t Width = 0, Height = 0;
};

// Runs the calls on a new context of the current window, which is made current again afterwards.
Outcome RunSequence(const std::vector<SequenceCall>& calls, bool throughLayer);

// Empty when the two agree; otherwise where they first part. Pixels of the window that differ
// count as a difference only beyond `toleratedPixels` (and bytes of a read-back beyond four times
// as many); with `depthOnly`, colours (of the window
// and of the read-backs) are left out (see ColourGivenInsideBegin). Colours and read-back bytes
// one step apart, and depths four steps of a 24-bit buffer apart, count as the same (see Near).
std::string CompareOutcomes(const Outcome& direct, const Outcome& layered, int32_t toleratedPixels = 0,
                            bool depthOnly = false);

// Whether a colour is given between glBegin and glEnd. From then on Mesa sends a colour with
// every corner of its immediate mode and interpolates it, where the layer's batches give it as
// a constant: textured and blended colours may then differ by a few steps.
bool ColourGivenInsideBegin(const std::vector<SequenceCall>& calls);

// How many pixels of the window differ, beyond the steps that CompareOutcomes leaves alone.
int32_t DifferingPixels(const Outcome& a, const Outcome& b);

// The calls as C, one a line.
std::string SequenceText(const std::vector<SequenceCall>& calls);

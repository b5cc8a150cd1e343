// The batching GL layer against GL itself: random sequences of the GL table's calls, each run on a
// fresh context straight to GL and again through the layer, compared on every glGetError, answer,
// read-back, and the colour and depth of the window; a sequence that differs is cut down to the
// fewest steps that still differ and printed.
//
//   zul_gl_fuzz [first seed] [count]    random sequences, seeds first .. first + count - 1
//   zul_gl_fuzz --frames [count]        frames of the core's kind, and how many pixels differ
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/gl_api.h"
#include "platform/gl_batch/gl_adapter.h"
#include "support/gl_sequence.h"

namespace {

constexpr int WINDOW_WIDTH = 384, WINDOW_HEIGHT = 288;
// Pixels of a sequence that may show another texel or face where quads are grouped into draws
// otherwise than GL groups them (the header's first limit): 0.01 % of the window.
constexpr int32_t GROUPING_PIXELS = WINDOW_WIDTH * WINDOW_HEIGHT / 10000;

struct Random {
    uint64_t State;
    explicit Random(uint64_t seed) : State(seed * 0x9E3779B97F4A7C15ull + 1) {}
    uint32_t Next() {
        State ^= State << 13;
        State ^= State >> 7;
        State ^= State << 17;
        return static_cast<uint32_t>(State >> 11);
    }
    int Below(int n) { return static_cast<int>(Next() % static_cast<uint32_t>(n)); }
    bool Chance(int percent) { return Below(100) < percent; }
    double Between(double low, double high) { return low + (high - low) * (Next() % 1000001) / 1000000.0; }
    // Values with few bits, as the core's are, or any value in the range.
    double Value(double low, double high) {
        return Chance(60) ? low + (high - low) * Below(9) / 8.0 : Between(low, high);
    }
    template <typename T, size_t N>
    T Pick(const T (&options)[N]) {
        return options[Below(static_cast<int>(N))];
    }
    double Pick(std::initializer_list<double> options) { return options.begin()[Below(static_cast<int>(options.size()))]; }
};

// A step is one call, or a glBegin … glEnd with what lies between: the reducer keeps or drops a
// step whole, so that every cut-down sequence is still made of whole steps.
typedef std::vector<SequenceCall> Step;
typedef std::vector<Step> Sequence;

const double CAPS[] = {GL_TEXTURE_2D, GL_DEPTH_TEST, GL_BLEND,          GL_CULL_FACE,     GL_FOG,
                       GL_LIGHTING,   GL_LIGHT0,     GL_TEXTURE_GEN_S,  GL_TEXTURE_GEN_T, GL_ALPHA_TEST,
                       GL_SCISSOR_TEST, GL_NORMALIZE, GL_TEXTURE_2D, GL_DEPTH_TEST, GL_BLEND};
const double DEPTH_FUNCS[] = {GL_LESS, GL_LEQUAL, GL_LEQUAL, GL_ALWAYS, GL_GREATER, GL_EQUAL, GL_NOTEQUAL, GL_NEVER};
const double BLEND_FACTORS[] = {GL_ONE, GL_ZERO, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_DST_COLOR};
const double QUERIES[] = {
    GL_MODELVIEW_STACK_DEPTH, GL_MODELVIEW_MATRIX,   GL_PROJECTION_MATRIX,    GL_TEXTURE_MATRIX,
    GL_CURRENT_TEXTURE_COORDS, GL_CURRENT_COLOR,     GL_CURRENT_NORMAL,       GL_MATRIX_MODE,
    GL_TEXTURE_BINDING_2D,    GL_PERSPECTIVE_CORRECTION_HINT, GL_PACK_ALIGNMENT, GL_PACK_ROW_LENGTH,
    GL_VIEWPORT,              GL_DEPTH_FUNC,         GL_BLEND,                GL_DEPTH_TEST,
    GL_TEXTURE_2D,            GL_VERTEX_ARRAY_SIZE,  GL_TEXTURE_COORD_ARRAY_STRIDE, GL_PROJECTION_STACK_DEPTH,
    GL_TEXTURE_STACK_DEPTH,   GL_ZOOM_X,             GL_FOG,                  GL_UNPACK_ALIGNMENT,
};
const double PACK_NAMES[] = {GL_PACK_ALIGNMENT, GL_PACK_ALIGNMENT, GL_PACK_ROW_LENGTH, GL_PACK_SKIP_ROWS,
                             GL_PACK_SKIP_PIXELS, GL_UNPACK_ALIGNMENT};
const double MATRIX_MODES[] = {GL_MODELVIEW, GL_MODELVIEW, GL_MODELVIEW, GL_PROJECTION, GL_TEXTURE};

struct Generator {
    Random& R;
    bool Valid;  // only calls that GL takes, or now and then one that it refuses
    bool ColoursInBegin;  // colours between glBegin and glEnd, after which only depths are compared
    int Textures = 0;

    Step One(GlOp op, std::vector<double> numbers = {}) { return Step{Call(op, numbers)}; }

    double TextureName() { return Textures == 0 || R.Chance(10) ? 0 : 1 + R.Below(Textures); }

    // The core's set-up: viewport, perspective, the fixed state, some textures.
    void SetUp(Sequence& s) {
        s.push_back(One(GlOp::Viewport, {0, 0, WINDOW_WIDTH, WINDOW_HEIGHT}));
        s.push_back(One(GlOp::MatrixMode, {GL_PROJECTION}));
        s.push_back(One(GlOp::LoadIdentity));
        s.push_back(One(GlOp::Perspective, {45, 4.0 / 3.0, 0.1, 100}));
        s.push_back(One(GlOp::MatrixMode, {GL_MODELVIEW}));
        if (R.Chance(70)) s.push_back(One(GlOp::Enable, {GL_TEXTURE_2D}));
        if (R.Chance(70)) s.push_back(One(GlOp::Enable, {GL_DEPTH_TEST}));
        if (R.Chance(50)) s.push_back(One(GlOp::DepthFunc, {GL_LEQUAL}));
        if (R.Chance(50)) s.push_back(One(GlOp::ClearColor, {1, 0, 0.8980392, 0}));
        s.push_back(One(GlOp::Clear, {GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT}));
        const int textures = R.Below(4);
        if (textures > 0) {
            s.push_back(One(GlOp::GenTextures, {static_cast<double>(textures)}));
            for (int k = 1; k <= textures; k++) Texture(s, k);
            Textures += textures;
        }
    }

    void Texture(Sequence& s, int name) {
        s.push_back(One(GlOp::BindTexture, {GL_TEXTURE_2D, static_cast<double>(name)}));
        s.push_back(One(GlOp::TexParameteri, {GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, static_cast<double>(R.Chance(70) ? GL_NEAREST : GL_LINEAR)}));
        s.push_back(One(GlOp::TexParameteri, {GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, static_cast<double>(R.Chance(70) ? GL_NEAREST : GL_LINEAR)}));
        const double size = R.Pick({4, 8, 16});
        const double internal = R.Pick({3, 4, GL_RGB, GL_RGBA});
        const double format = R.Chance(50) ? GL_RGB : GL_RGBA;
        s.push_back(One(GlOp::TexImage2D, {GL_TEXTURE_2D, 0, internal, size, size, 0, format, GL_UNSIGNED_BYTE}));
    }

    // A corner in front of the eye, in object space before the step's matrices.
    void Corner(Step& step, double x, double y, double z) {
        step.push_back(Call(GlOp::TexCoord2f, {R.Value(-0.5, 1.5), R.Value(-0.5, 1.5)}));
        step.push_back(Call(GlOp::Vertex3f, {x, y, z}));
    }

    // A colour component of a whole number of 8-bit steps, or of a few bits other than one half:
    // a value at half a step (0.5 is 127.5) rounds one way on llvmpipe where it is interpolated
    // between corners and the other where it is constant, which the header lists.
    double Component() {
        return R.Chance(50) ? R.Below(256) / 255.0 : R.Pick({0, 0.125, 0.25, 0.375, 0.625, 0.75, 0.875, 1});
    }

    SequenceCall Colour() { return Call(GlOp::Color4f, {Component(), Component(), Component(), Component()}); }

    // Calls that GL refuses between glBegin and glEnd.
    SequenceCall Refused() {
        switch (R.Below(7)) {
        case 0: return Call(GlOp::BindTexture, {GL_TEXTURE_2D, TextureName()});
        case 1: return Call(GlOp::Translatef, {0.5, 0, 0});
        case 2: return Call(GlOp::Clear, {GL_COLOR_BUFFER_BIT});
        case 3: return Call(GlOp::Begin, {GL_QUADS});
        case 4: return Call(GlOp::PushMatrix);
        case 5: return Call(GlOp::ReadPixels, {0, 0, 4, 4, GL_RGB, GL_UNSIGNED_BYTE});
        default: return Call(GlOp::Enable, {GL_BLEND});
        }
    }

    Step Quads() {
        Step step;
        const int quads = 1 + R.Below(4);
        step.push_back(Call(GlOp::Begin, {GL_QUADS}));
        if (ColoursInBegin && R.Chance(20)) step.push_back(Colour());
        for (int q = 0; q < quads; q++) {
            const double x = R.Value(-2, 2), y = R.Value(-2, 2), z = R.Value(-9, -2), size = R.Value(0.25, 2);
            if (R.Chance(30)) step.push_back(Call(GlOp::Normal3f, {0, 0, 1}));
            if (ColoursInBegin && R.Chance(15)) step.push_back(Colour());
            const double corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
            const double tilt = R.Chance(50) ? 0 : R.Value(-1, 1);
            // The texture lies on the quad as a parallelogram, as the core's do: GL leaves open how a
            // quad is cut into triangles, and Mesa cuts its immediate quads otherwise than its arrays.
            // Across each side the coordinate changes, so that no texel edge runs along the whole quad.
            const double s0 = R.Value(-0.5, 0.5), t0 = R.Value(-0.5, 0.5);
            const double ds = R.Pick({-1, 1}) * R.Value(0.25, 1), dt = R.Pick({-1, 1}) * R.Value(0.25, 1);
            for (int c = 0; c < 4; c++) {
                if (ColoursInBegin && R.Chance(8)) step.push_back(Colour());
                if (!Valid && R.Chance(3)) step.push_back(Refused());
                const double u = (corners[c][0] + 1) / 2, v = (corners[c][1] + 1) / 2;
                step.push_back(Call(GlOp::TexCoord2f, {s0 + u * ds, t0 + v * dt}));
                step.push_back(Call(GlOp::Vertex3f, {x + corners[c][0] * size, y + corners[c][1] * size, z + tilt * corners[c][0]}));
            }
        }
        step.push_back(Call(GlOp::End));
        return step;
    }

    // A cell as the core draws one: a pushed matrix, translated anywhere around the eye and
    // scaled, with faces of the cube [-1, 1]^3, many of them wholly outside the view, where the
    // layer rejects them before it transforms their corners, and now and then a face that reaches
    // out of the cube on one side, which it must transform.
    Step Cell(Sequence& s) {
        s.push_back(One(GlOp::PushMatrix));
        s.push_back(One(GlOp::Translatef, {R.Value(-12, 12), R.Value(-12, 12), R.Value(-16, 4)}));
        if (R.Chance(80)) s.push_back(One(GlOp::Scalef, {R.Pick({0.5, 0.5, 0.2, 1, -0.5}), R.Pick({0.5, 0.5, 1, -1}), 0.5}));
        if (R.Chance(20)) s.push_back(One(GlOp::Rotatef, {R.Value(-180, 180), 1, 1, 1}));
        Step step{Call(GlOp::Begin, {GL_QUADS})};
        const int faces = 1 + R.Below(3);
        for (int f = 0; f < faces; f++) {
            // The face at z = +-1 or of another axis, its corners at +-1, or at +1.25 on one side.
            const int axis = R.Below(3);
            const double level = R.Chance(50) ? 1 : -1, reach = R.Chance(15) ? 1.25 : 1;
            const double corners[4][2] = {{-1, -1}, {reach, -1}, {reach, 1}, {-1, 1}};
            const double s0 = R.Value(-0.5, 0.5), t0 = R.Value(-0.5, 0.5);
            const double ds = R.Pick({-1, 1}) * R.Value(0.25, 1), dt = R.Pick({-1, 1}) * R.Value(0.25, 1);
            for (int c = 0; c < 4; c++) {
                double v[3];
                v[axis] = level;
                v[(axis + 1) % 3] = corners[c][0];
                v[(axis + 2) % 3] = corners[c][1];
                const double u = (corners[c][0] + 1) / 2, w = (corners[c][1] + 1) / 2;
                step.push_back(Call(GlOp::TexCoord2f, {s0 + u * ds, t0 + w * dt}));
                step.push_back(Call(GlOp::Vertex3f, {v[0], v[1], v[2]}));
            }
        }
        step.push_back(Call(GlOp::End));
        s.push_back(step);
        return One(GlOp::PopMatrix);
    }

    Step OtherPrimitive() {
        Step step;
        // GL_POINTS … GL_TRIANGLE_FAN: quads and polygons of corners at random are neither flat
        // nor convex, which GL leaves undefined.
        const int mode = R.Below(7);
        step.push_back(Call(GlOp::Begin, {static_cast<double>(mode)}));
        const int corners = 1 + R.Below(7);
        for (int c = 0; c < corners; c++) {
            if (ColoursInBegin && R.Chance(20)) step.push_back(Colour());
            Corner(step, R.Value(-2, 2), R.Value(-2, 2), R.Value(-8, -2));
        }
        step.push_back(Call(GlOp::End));
        return step;
    }

    Step ReadBack() {
        if (R.Chance(40)) return One(GlOp::ReadPixels, {0, 0, 320, 240, GL_RGB, GL_UNSIGNED_BYTE});
        const double format = R.Pick({GL_RGB, GL_RGB, GL_RGBA, GL_LUMINANCE, GL_DEPTH_COMPONENT});
        return One(GlOp::ReadPixels, {R.Value(-8, WINDOW_WIDTH), R.Value(-8, WINDOW_HEIGHT), static_cast<double>(R.Below(120)),
                                      static_cast<double>(R.Below(90)), format, GL_UNSIGNED_BYTE});
    }

    // With texturing on, Mesa textures a pixel rectangle at a texture coordinate that its immediate
    // mode left, which the layer's GL underneath never had (the header lists it): the fuzzer's
    // pixel rectangles are drawn with texturing off.
    Step PixelRectangle() {
        Step step{Call(GlOp::Disable, {GL_TEXTURE_2D})};
        const double zooms[] = {1, 1, 2, 3, -1, 0.5, 1.5};
        step.push_back(Call(GlOp::PixelZoom, {R.Pick(zooms), R.Pick(zooms)}));
        const double format = R.Pick({GL_RGBA, GL_RGBA, GL_RGB, GL_LUMINANCE});
        step.push_back(Call(GlOp::DrawPixels, {1.0 + R.Below(64), 1.0 + R.Below(64), format, GL_UNSIGNED_BYTE}));
        return step;
    }

    Step Matrix() {
        switch (R.Below(9)) {
        case 0: return One(GlOp::PushMatrix);
        case 1: return One(GlOp::PopMatrix);
        case 2: return One(GlOp::LoadIdentity);
        case 3: return One(GlOp::Scalef, {R.Value(-2, 2), R.Value(-2, 2), R.Value(-2, 2)});
        case 4: {
            const double axes[][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, -1}, {1, 1, 0}};
            const auto& a = axes[R.Below(5)];
            return One(GlOp::Rotatef, {R.Value(-180, 180), a[0], a[1], a[2]});
        }
        case 5: return One(GlOp::MatrixMode, {Valid || R.Chance(80) ? R.Pick(MATRIX_MODES) : 0x1234});
        case 6: return One(GlOp::Perspective, {R.Value(20, 90), R.Value(0.5, 2), R.Value(0.1, 1), R.Value(10, 100)});
        default: return One(GlOp::Translatef, {R.Value(-1, 1), R.Value(-1, 1), R.Value(-1, 1)});
        }
    }

    Step State() {
        switch (R.Below(13)) {
        case 0: return One(GlOp::Enable, {R.Pick(CAPS)});
        case 1: return One(GlOp::Disable, {R.Pick(CAPS)});
        case 2: return One(GlOp::DepthFunc, {R.Pick(DEPTH_FUNCS)});
        case 3: return One(GlOp::BlendFunc, {R.Pick(BLEND_FACTORS), R.Pick(BLEND_FACTORS)});
        case 4: return One(GlOp::ShadeModel, {static_cast<double>(R.Chance(50) ? GL_FLAT : GL_SMOOTH)});
        case 5: return One(GlOp::ClearColor, {Component(), Component(), Component(), Component()});
        case 6: return One(GlOp::ClearDepth, {R.Value(0, 1)});
        case 7: return One(GlOp::Hint, {static_cast<double>(R.Chance(70) ? GL_PERSPECTIVE_CORRECTION_HINT : GL_FOG_HINT),
                                        R.Pick({GL_NICEST, GL_FASTEST, GL_DONT_CARE})});
        case 8: return Step{Colour()};
        case 9: return One(GlOp::Clear, {R.Pick({GL_COLOR_BUFFER_BIT, GL_DEPTH_BUFFER_BIT,
                                                                 GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT})});
        case 10: {
            const double pname = R.Pick(PACK_NAMES);
            const bool alignment = pname == GL_PACK_ALIGNMENT || pname == GL_UNPACK_ALIGNMENT;
            double value = alignment ? R.Pick({1, 2, 4, 8}) : R.Below(6);
            if (pname == GL_PACK_ROW_LENGTH) value = R.Chance(50) ? 0 : R.Between(1, 400);
            if (!Valid && R.Chance(30)) value = R.Pick({0, 3, 400, -1});
            return One(GlOp::PixelStorei, {pname, static_cast<double>(static_cast<int>(value))});
        }
        case 11: return One(GlOp::Viewport, {R.Value(-20, 100), R.Value(-20, 100), R.Value(50, WINDOW_WIDTH), R.Value(50, WINDOW_HEIGHT)});
        default: return One(GlOp::BindTexture, {GL_TEXTURE_2D, TextureName()});
        }
    }

    Step Any(Sequence& s) {
        const int kind = R.Below(100);
        if (kind < 30) return R.Chance(30) ? Cell(s) : Quads();
        if (kind < 38) return OtherPrimitive();
        if (kind < 55) return Matrix();
        if (kind < 80) return State();
        if (kind < 86) return One(GlOp::GetIntegerv, {R.Pick(QUERIES)});
        if (kind < 91) return ReadBack();
        if (kind < 95) return PixelRectangle();
        if (kind < 97 && Textures < 6) {
            s.push_back(One(GlOp::GenTextures, {1}));
            Texture(s, ++Textures);
            return Step{};
        }
        if (!Valid && kind < 99) return One(GlOp::End);  // outside a glBegin
        return One(GlOp::TexParameteri, {GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR});
    }
};

Sequence RandomSequence(uint64_t seed) {
    Random r(seed);
    Generator g{r, r.Chance(70), r.Chance(15)};
    Sequence s;
    if (r.Chance(85)) g.SetUp(s);
    const int steps = 1 + r.Below(40);
    for (int k = 0; k < steps; k++) {
        Step step = g.Any(s);
        if (!step.empty()) s.push_back(step);
    }
    return s;
}

std::vector<SequenceCall> Flatten(const Sequence& s) {
    std::vector<SequenceCall> calls;
    for (const Step& step : s) calls.insert(calls.end(), step.begin(), step.end());
    return calls;
}

bool SameOutcome(const Outcome& a, const Outcome& b) {
    return a.Errors == b.Errors && a.Answers == b.Answers && a.Colour == b.Colour && a.Depth == b.Depth;
}

// Against GL, and the layer against itself with every corner transformed, which must give the
// very same bytes: quads rejected early are only ones that its test of their corners leaves out.
std::string Difference(const Sequence& s) {
    const std::vector<SequenceCall> calls = Flatten(s);
    const Outcome layered = RunSequence(calls, true);
    AdapterRejectEarly(false);
    const Outcome everyCornerTransformed = RunSequence(calls, true);
    AdapterRejectEarly(true);
    if (!SameOutcome(layered, everyCornerTransformed)) return "early rejection changed what the layer gives";
    return CompareOutcomes(RunSequence(calls, false), layered, GROUPING_PIXELS, ColourGivenInsideBegin(calls));
}

// Drops steps, and then calls within steps, for as long as the sequence still differs.
Sequence Reduce(Sequence s) {
    for (size_t chunk = s.size() / 2; chunk >= 1; chunk /= 2) {
        for (size_t at = 0; at + chunk <= s.size();) {
            Sequence shorter = s;
            shorter.erase(shorter.begin() + at, shorter.begin() + at + chunk);
            if (!Difference(shorter).empty()) {
                s = shorter;
            } else {
                at += chunk;
            }
        }
    }
    // Within a glBegin: whole quads (four corners, each a texture coordinate and a vertex, so that
    // every quad stays planar and every corner keeps its coordinate), then single other calls.
    for (size_t k = 0; k < s.size(); k++) {
        for (size_t c = 1; c + 1 < s[k].size();) {
            int vertices = 0;  // a quad starts after a multiple of four corners
            for (size_t before = 1; before < c; before++) vertices += s[k][before].Op == GlOp::Vertex3f ? 1 : 0;
            bool corners = vertices % 4 == 0 && c + 8 < s[k].size();
            for (size_t at = c; corners && at < c + 8; at++) {
                corners = s[k][at].Op == ((at - c) % 2 == 0 ? GlOp::TexCoord2f : GlOp::Vertex3f);
            }
            const bool single = s[k][c].Op != GlOp::TexCoord2f && s[k][c].Op != GlOp::Vertex3f;
            Sequence shorter = s;
            if (corners) shorter[k].erase(shorter[k].begin() + c, shorter[k].begin() + c + 8);
            if (single && !corners) shorter[k].erase(shorter[k].begin() + c);
            if ((corners || single) && !Difference(shorter).empty()) {
                s = shorter;
            } else {
                c++;
            }
        }
    }
    return s;
}

// The core's kind of frame: the set-up, then cells of quads under pushed, translated, scaled and
// turned matrices in textures that change from quad to quad, and the read-back.
Sequence CoreLikeFrame(uint64_t seed) {
    Random r(seed);
    Generator g{r, true, false};
    Sequence s;
    g.SetUp(s);
    s.push_back(g.One(GlOp::Enable, {GL_TEXTURE_2D}));
    s.push_back(g.One(GlOp::Enable, {GL_DEPTH_TEST}));
    s.push_back(g.One(GlOp::DepthFunc, {GL_LEQUAL}));
    while (g.Textures < 3) {
        s.push_back(g.One(GlOp::GenTextures, {1}));
        g.Texture(s, ++g.Textures);
    }
    s.push_back(g.One(GlOp::Rotatef, {r.Between(-180, 180), 1, 0, 0}));
    s.push_back(g.One(GlOp::Rotatef, {r.Between(-180, 180), 0, 1, 0}));
    s.push_back(g.One(GlOp::Translatef, {-r.Between(0, 4), -r.Between(0, 4), -r.Between(0, 4)}));
    // Each cell once and smaller than its place, as the core draws each face once: two faces in
    // one place would tie in depth.
    bool taken[8][8][8] = {};
    const int side = r.Below(2);
    const int cells = 20 + r.Below(60);
    for (int k = 0; k < cells; k++) {
        const int x = r.Below(8), y = r.Below(8), z = r.Below(8);
        if (taken[x][y][z]) continue;
        taken[x][y][z] = true;
        s.push_back(g.One(GlOp::PushMatrix));
        s.push_back(g.One(GlOp::Translatef, {static_cast<double>(x), static_cast<double>(y), static_cast<double>(z)}));
        s.push_back(g.One(GlOp::Scalef, {0.5, 0.5, 0.5}));
        s.push_back(g.One(GlOp::BindTexture, {GL_TEXTURE_2D, 1.0 + r.Below(3)}));
        Step step{Call(GlOp::Begin, {GL_QUADS})};
        const double faces[2][4][3] = {{{-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, 1, 1}},
                                       {{-1, -1, -1}, {-1, 1, -1}, {1, 1, -1}, {1, -1, -1}}};
        for (const auto& face : faces[side]) {
            step.push_back(Call(GlOp::TexCoord2f, {face[0] > 0 ? 1.0 : 0.0, face[1] > 0 ? 1.0 : 0.0}));
            step.push_back(Call(GlOp::Vertex3f, {face[0], face[1], face[2]}));
        }
        step.push_back(Call(GlOp::End));
        s.push_back(step);
        s.push_back(g.One(GlOp::PopMatrix));
    }
    s.push_back(g.One(GlOp::ReadPixels, {0, 0, 320, 240, GL_RGB, GL_UNSIGNED_BYTE}));
    return s;
}

bool OpenWindow() {
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return false;
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    SDL_Window* window = SDL_CreateWindow("zul_gl_fuzz", 0, 0, WINDOW_WIDTH, WINDOW_HEIGHT, SDL_WINDOW_OPENGL);
    return window && SDL_GL_MakeCurrent(window, SDL_GL_CreateContext(window)) == 0;
}

int FuzzSeeds(uint64_t first, uint64_t count) {
    const bool survey = getenv("ZUL_GL_FUZZ_SURVEY") != nullptr;  // every seed's difference, none cut down
    for (uint64_t seed = first; seed < first + count; seed++) {
        const Sequence s = RandomSequence(seed);
        const std::string difference = Difference(s);
        if (difference.empty()) continue;
        if (survey) {
            printf("seed %llu: %s\n", static_cast<unsigned long long>(seed), difference.c_str());
            continue;
        }
        printf("seed %llu: %s\n", static_cast<unsigned long long>(seed), difference.c_str());
        const Sequence shortest = Reduce(s);
        printf("cut down to %zu calls: %s\n%s", Flatten(shortest).size(), Difference(shortest).c_str(),
               SequenceText(Flatten(shortest)).c_str());
        return 1;
    }
    if (survey) return 0;
    printf("%llu sequences, from seed %llu: the layer gave what GL gave\n", static_cast<unsigned long long>(count),
           static_cast<unsigned long long>(first));
    return 0;
}

// Frames of the core's kind: the share of pixels that differ, over all frames.
int MeasureFrames(uint64_t count) {
    long long differing = 0, pixels = 0, framesDiffering = 0;
    for (uint64_t seed = 1; seed <= count; seed++) {
        const std::vector<SequenceCall> calls = Flatten(CoreLikeFrame(seed));
        const Outcome direct = RunSequence(calls, false);
        const Outcome layered = RunSequence(calls, true);
        const int32_t d = DifferingPixels(direct, layered);
        differing += d;
        framesDiffering += d > 0 ? 1 : 0;
        if (d > 0) printf("frame %llu: %d pixels differ\n", static_cast<unsigned long long>(seed), d);
        pixels += static_cast<long long>(direct.Width) * direct.Height;
        const std::string otherwise = CompareOutcomes(direct, layered, WINDOW_WIDTH * WINDOW_HEIGHT);
        if (!otherwise.empty()) printf("frame %llu: %s\n", static_cast<unsigned long long>(seed), otherwise.c_str());
    }
    printf("%llu frames: %lld of them differ, %lld pixels of %lld (%.6f %%)\n", static_cast<unsigned long long>(count),
           framesDiffering, differing, pixels, 100.0 * differing / pixels);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (!OpenWindow()) {
        fprintf(stderr, "zul_gl_fuzz: no GL window (%s)\n", SDL_GetError());
        return 2;
    }
    if (argc > 1 && strcmp(argv[1], "--frames") == 0) return MeasureFrames(argc > 2 ? strtoull(argv[2], nullptr, 10) : 200);
    const uint64_t first = argc > 1 ? strtoull(argv[1], nullptr, 10) : 1;
    const uint64_t count = argc > 2 ? strtoull(argv[2], nullptr, 10) : 1000;
    return FuzzSeeds(first, count);
}

// The asked-for frame drawn off-screen and scaled into a window of another size at each swap.
#include "platform/sdl/sdl_fitted_frame.h"

#include <GL/gl.h>
#include <SDL.h>

#include <cstdlib>

#include "platform/sdl/picture_fit.h"

// The framebuffer-object calls of GL 3.0 (and ARB_framebuffer_object), found at run time: the
// program links only GL 1.1 from libGL.
struct FramebufferCalls {
    PFNGLGENFRAMEBUFFERSPROC GenFramebuffers;
    PFNGLDELETEFRAMEBUFFERSPROC DeleteFramebuffers;
    PFNGLBINDFRAMEBUFFERPROC BindFramebuffer;
    PFNGLFRAMEBUFFERRENDERBUFFERPROC FramebufferRenderbuffer;
    PFNGLCHECKFRAMEBUFFERSTATUSPROC CheckFramebufferStatus;
    PFNGLGENRENDERBUFFERSPROC GenRenderbuffers;
    PFNGLDELETERENDERBUFFERSPROC DeleteRenderbuffers;
    PFNGLBINDRENDERBUFFERPROC BindRenderbuffer;
    PFNGLRENDERBUFFERSTORAGEPROC RenderbufferStorage;
    PFNGLBLITFRAMEBUFFERPROC BlitFramebuffer;
};

struct FittedFrame {
    FramebufferCalls Calls;
    bool Available;         // this context has framebuffer objects (and making ours did not fail)
    int32_t Width, Height;  // the client size asked for: the size the core draws at
    GLenum DepthFormat;     // as many depth bits as the window has, so that faces meet alike
    GLuint Framebuffer, Colour, Depth;  // 0 until first needed, then kept with the context
    bool Fitted;            // the core's frames go into Framebuffer
};

static FittedFrame Frame;

// SDL finds any name on some systems, so the context's own word decides first.
static bool HasFramebufferObjects() {
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    return (version && atoi(version) >= 3) || SDL_GL_ExtensionSupported("GL_ARB_framebuffer_object");
}

template <typename Call>
static bool Find(Call* call, const char* name) {
    *call = reinterpret_cast<Call>(SDL_GL_GetProcAddress(name));
    return *call != nullptr;
}

static bool FindFramebufferCalls(FramebufferCalls& calls) {
    return Find(&calls.GenFramebuffers, "glGenFramebuffers") && Find(&calls.DeleteFramebuffers, "glDeleteFramebuffers") &&
           Find(&calls.BindFramebuffer, "glBindFramebuffer") &&
           Find(&calls.FramebufferRenderbuffer, "glFramebufferRenderbuffer") &&
           Find(&calls.CheckFramebufferStatus, "glCheckFramebufferStatus") &&
           Find(&calls.GenRenderbuffers, "glGenRenderbuffers") && Find(&calls.DeleteRenderbuffers, "glDeleteRenderbuffers") &&
           Find(&calls.BindRenderbuffer, "glBindRenderbuffer") && Find(&calls.RenderbufferStorage, "glRenderbufferStorage") &&
           Find(&calls.BlitFramebuffer, "glBlitFramebuffer");
}

static GLenum DepthFormatFor(GLint bits) {
    if (bits <= 16) return GL_DEPTH_COMPONENT16;
    if (bits <= 24) return GL_DEPTH_COMPONENT24;
    return GL_DEPTH_COMPONENT32;
}

void StartFittedFrame(int32_t width, int32_t height) {
    Frame = FittedFrame{};
    Frame.Width = width;
    Frame.Height = height;
    Frame.Available = HasFramebufferObjects() && FindFramebufferCalls(Frame.Calls);
    GLint depthBits = 0;
    glGetIntegerv(GL_DEPTH_BITS, &depthBits);  // of the window, which is bound now
    Frame.DepthFormat = DepthFormatFor(depthBits);
}

static GLuint MakeRenderbuffer(GLenum format) {
    const FramebufferCalls& gl = Frame.Calls;
    GLuint name = 0;
    gl.GenRenderbuffers(1, &name);
    gl.BindRenderbuffer(GL_RENDERBUFFER, name);
    gl.RenderbufferStorage(GL_RENDERBUFFER, format, Frame.Width, Frame.Height);
    gl.BindRenderbuffer(GL_RENDERBUFFER, 0);
    return name;
}

static void FreeFramebuffer() {
    const FramebufferCalls& gl = Frame.Calls;
    if (Frame.Framebuffer) gl.DeleteFramebuffers(1, &Frame.Framebuffer);
    if (Frame.Colour) gl.DeleteRenderbuffers(1, &Frame.Colour);
    if (Frame.Depth) gl.DeleteRenderbuffers(1, &Frame.Depth);
    Frame.Framebuffer = Frame.Colour = Frame.Depth = 0;
}

// Made the first time a frame is fitted. Left bound when it is complete; when the driver
// refuses it, the window is drawn into as it always was.
static bool BindFramebuffer() {
    const FramebufferCalls& gl = Frame.Calls;
    if (Frame.Framebuffer) {
        gl.BindFramebuffer(GL_FRAMEBUFFER, Frame.Framebuffer);
        return true;
    }
    Frame.Colour = MakeRenderbuffer(GL_RGBA8);
    Frame.Depth = MakeRenderbuffer(Frame.DepthFormat);
    gl.GenFramebuffers(1, &Frame.Framebuffer);
    gl.BindFramebuffer(GL_FRAMEBUFFER, Frame.Framebuffer);
    gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, Frame.Colour);
    gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, Frame.Depth);
    if (gl.CheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE) return true;
    gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
    FreeFramebuffer();
    Frame.Available = false;
    return false;
}

void ChooseFrameTarget(SDL_Window* window) {
    if (!Frame.Available) return;
    int width = 0;
    int height = 0;
    SDL_GL_GetDrawableSize(window, &width, &height);
    const bool fit = width != Frame.Width || height != Frame.Height;
    if (fit) {
        // Also after ShowFittedFrame, which left only the reads with the framebuffer object.
        Frame.Fitted = BindFramebuffer();
    } else if (Frame.Fitted) {
        Frame.Calls.BindFramebuffer(GL_FRAMEBUFFER, 0);
        Frame.Fitted = false;
    }
}

void ShowFittedFrame(SDL_Window* window) {
    if (!Frame.Fitted) return;
    int width = 0;
    int height = 0;
    SDL_GL_GetDrawableSize(window, &width, &height);
    const PictureFit fit = FitPicture(Frame.Width, Frame.Height, width, height);
    const FramebufferCalls& gl = Frame.Calls;
    gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    // The clear colour is the core's, set once per context: it is put back at once.
    GLfloat clearColour[4];
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clearColour);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glClearColor(clearColour[0], clearColour[1], clearColour[2], clearColour[3]);
    // GL counts rows upward from the bottom, the fit downward from the top.
    const GLint bottom = height - fit.Top - fit.Height;
    gl.BlitFramebuffer(0, 0, Frame.Width, Frame.Height, fit.Left, bottom, fit.Left + fit.Width, bottom + fit.Height,
                       GL_COLOR_BUFFER_BIT, GL_NEAREST);
}

bool FrameIsFitted() { return Frame.Fitted; }

void EndFittedFrame() {
    if (Frame.Fitted) Frame.Calls.BindFramebuffer(GL_FRAMEBUFFER, 0);
    FreeFramebuffer();
    Frame = FittedFrame{};
}

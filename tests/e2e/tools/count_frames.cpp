// Preloaded into the program by the end-to-end tests: counts the frames it renders (each reads
// its picture back once with glReadPixels) into the file that ZUL_FRAME_COUNT_FILE names.
#include <GL/gl.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

typedef void (*ReadPixelsCall)(GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, void*);

static unsigned long Frames;

extern "C" void glReadPixels(GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type,
                             void* pixels) {
    static ReadPixelsCall real = reinterpret_cast<ReadPixelsCall>(dlsym(RTLD_NEXT, "glReadPixels"));
    static int file = open(getenv("ZUL_FRAME_COUNT_FILE") ? getenv("ZUL_FRAME_COUNT_FILE") : "/dev/null",
                           O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    real(x, y, width, height, format, type, pixels);
    char line[32];
    const int length = snprintf(line, sizeof line, "%020lu\n", ++Frames);
    if (file >= 0) static_cast<void>(!pwrite(file, line, static_cast<size_t>(length), 0));
}

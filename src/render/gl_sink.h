// The GL entry points that render/ draws through: GL's own functions, unless a test or benchmark
// has put recording ones in their place to see the exact call stream of a frame.
#pragma once

#include "platform/gl_api.h"

struct GlSink {
    decltype(&glClear) Clear = glClear;
    decltype(&glViewport) Viewport = glViewport;
    decltype(&glLoadIdentity) LoadIdentity = glLoadIdentity;
    decltype(&glPushMatrix) PushMatrix = glPushMatrix;
    decltype(&glPopMatrix) PopMatrix = glPopMatrix;
    decltype(&glTranslatef) Translatef = glTranslatef;
    decltype(&glScalef) Scalef = glScalef;
    decltype(&glRotatef) Rotatef = glRotatef;
    decltype(&glBindTexture) BindTexture = glBindTexture;
    decltype(&glBegin) Begin = glBegin;
    decltype(&glEnd) End = glEnd;
    decltype(&glNormal3f) Normal3f = glNormal3f;
    decltype(&glTexCoord2f) TexCoord2f = glTexCoord2f;
    decltype(&glVertex3f) Vertex3f = glVertex3f;
    decltype(&glReadPixels) ReadPixels = glReadPixels;
    decltype(&glEnable) Enable = glEnable;
    decltype(&glDisable) Disable = glDisable;
    decltype(&glPixelZoom) PixelZoom = glPixelZoom;
    decltype(&glDrawPixels) DrawPixels = glDrawPixels;
};

// Every GL call of the frame pipeline and the scene pass goes through this table.
extern GlSink Gl;

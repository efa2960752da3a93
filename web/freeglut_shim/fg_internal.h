/* The toolkit state fg_geometry.c reads, for a page with no freeglut window: so never GL 2.0. */
#ifndef SKELVANE_SHIM_FG_INTERNAL_H
#define SKELVANE_SHIM_FG_INTERNAL_H

#include <GL/freeglut.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>

typedef struct {
    GLint attribute_v_coord, attribute_v_normal, attribute_v_texture;
} SFG_Context;

typedef struct {
    GLboolean VisualizeNormals;
} SFG_WindowState;

typedef struct {
    SFG_Context Window;
    SFG_WindowState State;
} SFG_Window;

typedef struct {
    SFG_Window *CurrentWindow;
} SFG_Structure;

typedef struct {
    GLboolean Initialised, HasOpenGL20;
} SFG_State;

/* No current window: the solids take the GL 1.1 client-array path, with no normals drawn. */
static const SFG_Structure fgStructure = {NULL};
/* emscripten's GLUT has run glutInit before any display handler can draw a solid. */
static const SFG_State fgState = {GL_TRUE, GL_FALSE};

#define FREEGLUT_EXIT_IF_NOT_INITIALISED(string)                           \
    if (!fgState.Initialised)                                              \
    fgError(" ERROR:  Function <%s> called without first calling 'glutInit'.", (string))

/* As freeglut's own: a message on standard error, and for an error the end of the program. */
static void fgReport(const char *fmt, va_list arguments)
{
    fputs("freeglut: ", stderr);
    vfprintf(stderr, fmt, arguments);
    fputc('\n', stderr);
}

static void fgWarning(const char *fmt, ...)
{
    va_list arguments;
    va_start(arguments, fmt);
    fgReport(fmt, arguments);
    va_end(arguments);
}

static void fgError(const char *fmt, ...)
{
    va_list arguments;
    va_start(arguments, fmt);
    fgReport(fmt, arguments);
    va_end(arguments);
    exit(1);
}

/* Each solid's triangle strips go to GL as one joined strip, one draw instead of one a strip:
 * every draw of emscripten's GL emulation costs some thirty WebGL calls (fg_joined_strips.c). */
void fghJoinedStripsDrawElements(GLenum mode, GLsizei count, GLenum type, const GLvoid *indices);
void fghJoinedStripsDisableClientState(GLenum array);
#define glDrawElements fghJoinedStripsDrawElements
#define glDisableClientState fghJoinedStripsDisableClientState

/* A solid's arrays go to GL once, kept in a buffer: the emulation uploaded them at every draw
 * (fg_kept_arrays.c); the joined strips draw through it too. */
#include "fg_kept_arrays.h"
#define glVertexPointer fghKeptArraysVertexPointer
#define glNormalPointer fghKeptArraysNormalPointer
#define glEnableClientState fghKeptArraysEnableClientState
#define glDrawArrays fghKeptArraysDrawArrays

#endif

/* The GL 2.0 entry points fg_geometry.c names; never called, since fgState.HasOpenGL20 is false. */
#ifndef SKELVANE_SHIM_FG_GL2_H
#define SKELVANE_SHIM_FG_GL2_H

#include "fg_internal.h"

/* These names serve only the GL 2.0 path; the buffers fg_kept_arrays.c really makes use GL's own
   constants and functions. */
#define FGH_ARRAY_BUFFER 0x8892
#define FGH_STATIC_DRAW 0x88E4
#define FGH_ELEMENT_ARRAY_BUFFER 0x8893

typedef int fghGLsizeiptr;
/* Static and const, so each including source has its own null pointers and nothing can load them
   at run time: turning HasOpenGL20 on would need real functions here first, or the first call
   would go through null. */
static void (*const fghGenBuffers)(GLsizei, GLuint *) = NULL;
static void (*const fghDeleteBuffers)(GLsizei, const GLuint *) = NULL;
static void (*const fghBindBuffer)(GLenum, GLuint) = NULL;
static void (*const fghBufferData)(GLenum, fghGLsizeiptr, const GLvoid *, GLenum) = NULL;
static void (*const fghEnableVertexAttribArray)(GLuint) = NULL;
static void (*const fghDisableVertexAttribArray)(GLuint) = NULL;
static void (*const fghVertexAttribPointer)(GLuint, GLint, GLenum, GLboolean, GLsizei,
                                            const GLvoid *) = NULL;

#endif

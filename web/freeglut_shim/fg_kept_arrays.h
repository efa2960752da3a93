/* Each solid's arrays kept in a GL buffer, so that a draw uploads no vertex (fg_kept_arrays.c). */
#ifndef SKELVANE_SHIM_FG_KEPT_ARRAYS_H
#define SKELVANE_SHIM_FG_KEPT_ARRAYS_H

#include <GL/gl.h>

void fghKeptArraysVertexPointer(GLint size, GLenum type, GLsizei stride, const GLvoid *pointer);
void fghKeptArraysNormalPointer(GLenum type, GLsizei stride, const GLvoid *pointer);
void fghKeptArraysEnableClientState(GLenum array);
void fghKeptArraysDisableClientState(GLenum array);
void fghKeptArraysDrawArrays(GLenum mode, GLint first, GLsizei count);
void fghKeptArraysDrawElements(GLenum mode, GLsizei count, GLenum type, const GLvoid *indices);

#endif

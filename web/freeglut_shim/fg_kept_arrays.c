/* fg_geometry.c hands GL a solid's vertices and normals from client memory at every draw, and
 * emscripten's GL emulation then interleaves them in JavaScript and uploads them again, though a
 * solid's arrays never change. Here each solid's arrays go to a GL buffer once, interleaved, and
 * every later draw of the same arrays (the same values, wherever they lie) draws from that buffer.
 * Only the plain arrays the solids give (three floats a vertex, packed, no texture coordinates)
 * are kept, at most keptLimit solids; anything else is drawn from client memory as before.
 * The indices a kept solid is drawn with are kept in a buffer of their own the same way, at most
 * keptLimit sets of them: the emulation uploaded them at every draw too. */
#define GL_GLEXT_PROTOTYPES
#include "fg_kept_arrays.h"

#include <GL/glext.h>
#include <stddef.h>
#include <stdlib.h>
#include <string.h>

enum { keptLimit = 16, floatsAVertex = 3 };

typedef struct {
    GLfloat *arrays; /* the vertices, then the normals, as the solid gave them */
    GLsizei vertexCount;
    GLuint buffer; /* each vertex followed by its normal */
} KeptSolid;

typedef struct {
    GLushort *indices;
    GLsizei count;
    GLuint buffer;
} KeptIndices;

static KeptSolid kept[keptLimit];
static int keptCount;
static KeptIndices keptIndices[keptLimit];
static int keptIndicesCount;
static const GLfloat *vertices;
static const GLfloat *normals;
static int plainVertices, plainNormals, textured;

/* A new GL buffer holding these bytes, with nothing left bound to the target. */
static GLuint bufferHolding(GLenum target, size_t bytes, const GLvoid *data)
{
    GLuint buffer;
    glGenBuffers(1, &buffer);
    glBindBuffer(target, buffer);
    glBufferData(target, (GLsizeiptr)bytes, data, GL_STATIC_DRAW);
    glBindBuffer(target, 0);
    return buffer;
}

static int sameArrays(const KeptSolid *solid, GLsizei vertexCount)
{
    const size_t floats = (size_t)vertexCount * floatsAVertex;
    return solid->vertexCount == vertexCount &&
           memcmp(solid->arrays, vertices, floats * sizeof(GLfloat)) == 0 &&
           memcmp(solid->arrays + floats, normals, floats * sizeof(GLfloat)) == 0;
}

static const KeptSolid *keep(GLsizei vertexCount)
{
    const size_t floats = (size_t)vertexCount * floatsAVertex;
    KeptSolid *solid = &kept[keptCount];
    GLfloat *interleaved;
    GLsizei i;
    solid->arrays = malloc(2 * floats * sizeof(GLfloat));
    interleaved = malloc(2 * floats * sizeof(GLfloat));
    if (!solid->arrays || !interleaved) {
        free(solid->arrays);
        free(interleaved);
        return NULL;
    }
    memcpy(solid->arrays, vertices, floats * sizeof(GLfloat));
    memcpy(solid->arrays + floats, normals, floats * sizeof(GLfloat));
    for (i = 0; i < vertexCount; i++) {
        const ptrdiff_t vertex = (ptrdiff_t)floatsAVertex * i;
        memcpy(interleaved + 2 * vertex, vertices + vertex, floatsAVertex * sizeof(GLfloat));
        memcpy(interleaved + 2 * vertex + floatsAVertex, normals + vertex,
               floatsAVertex * sizeof(GLfloat));
    }
    solid->vertexCount = vertexCount;
    solid->buffer = bufferHolding(GL_ARRAY_BUFFER, 2 * floats * sizeof(GLfloat), interleaved);
    free(interleaved);
    keptCount++;
    return solid;
}

/* The buffer that holds the arrays now given for this many vertices, kept now if need be. */
static const KeptSolid *keptFor(GLsizei vertexCount)
{
    int i;
    if (!plainVertices || !plainNormals || textured || !vertices || !normals || vertexCount <= 0) {
        return NULL;
    }
    for (i = 0; i < keptCount; i++) {
        if (sameArrays(&kept[i], vertexCount)) return &kept[i];
    }
    return keptCount < keptLimit ? keep(vertexCount) : NULL;
}

/* The buffer that holds these indices, kept now if need be. */
static const KeptIndices *keptIndicesFor(GLsizei count, const GLushort *indices)
{
    const size_t bytes = (size_t)count * sizeof *indices;
    KeptIndices *set;
    int i;
    for (i = 0; i < keptIndicesCount; i++) {
        set = &keptIndices[i];
        if (set->count == count && memcmp(set->indices, indices, bytes) == 0) return set;
    }
    if (keptIndicesCount == keptLimit) return NULL;
    set = &keptIndices[keptIndicesCount];
    set->indices = malloc(bytes);
    if (!set->indices) return NULL;
    memcpy(set->indices, indices, bytes);
    set->count = count;
    set->buffer = bufferHolding(GL_ELEMENT_ARRAY_BUFFER, bytes, indices);
    keptIndicesCount++;
    return set;
}

static void fromBuffer(const KeptSolid *solid)
{
    const GLsizei stride = (GLsizei)(2 * (size_t)floatsAVertex * sizeof(GLfloat));
    glBindBuffer(GL_ARRAY_BUFFER, solid->buffer);
    glVertexPointer(floatsAVertex, GL_FLOAT, stride, (const GLvoid *)0);
    /* GL takes an offset into the bound buffer as a pointer. */
    /* NOLINTNEXTLINE(performance-no-int-to-ptr) */
    glNormalPointer(GL_FLOAT, stride, (const GLvoid *)(floatsAVertex * sizeof(GLfloat)));
}

/* freeglut draws its solids with no buffer bound: none is bound again after, and the arrays it
 * gave are the arrays named again. */
static void fromClientMemory(void)
{
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glVertexPointer(floatsAVertex, GL_FLOAT, 0, vertices);
    glNormalPointer(GL_FLOAT, 0, normals);
}

void fghKeptArraysVertexPointer(GLint size, GLenum type, GLsizei stride, const GLvoid *pointer)
{
    vertices = pointer;
    plainVertices = size == floatsAVertex && type == GL_FLOAT && stride == 0;
    glVertexPointer(size, type, stride, pointer);
}

void fghKeptArraysNormalPointer(GLenum type, GLsizei stride, const GLvoid *pointer)
{
    normals = pointer;
    plainNormals = type == GL_FLOAT && stride == 0;
    glNormalPointer(type, stride, pointer);
}

void fghKeptArraysEnableClientState(GLenum array)
{
    if (array == GL_TEXTURE_COORD_ARRAY) textured = 1;
    glEnableClientState(array);
}

void fghKeptArraysDisableClientState(GLenum array)
{
    if (array == GL_TEXTURE_COORD_ARRAY) textured = 0;
    glDisableClientState(array);
}

void fghKeptArraysDrawArrays(GLenum mode, GLint first, GLsizei count)
{
    const KeptSolid *solid = keptFor(first + count);
    if (solid) fromBuffer(solid);
    glDrawArrays(mode, first, count);
    if (solid) fromClientMemory();
}

void fghKeptArraysDrawElements(GLenum mode, GLsizei count, GLenum type, const GLvoid *indices)
{
    const KeptSolid *solid = NULL;
    const KeptIndices *set = NULL;
    if (type == GL_UNSIGNED_SHORT && count > 0) {
        const GLushort *index = indices;
        GLushort highest = 0;
        GLsizei i;
        for (i = 0; i < count; i++) {
            if (index[i] > highest) highest = index[i];
        }
        solid = keptFor((GLsizei)highest + 1);
        /* Indices in a buffer with vertices from client memory would leave the emulation
         * nothing to find the vertices' range in. */
        if (solid) set = keptIndicesFor(count, index);
    }
    if (solid) fromBuffer(solid);
    if (set) {
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, set->buffer);
        glDrawElements(mode, count, type, (const GLvoid *)0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    } else {
        glDrawElements(mode, count, type, indices);
    }
    if (solid) fromClientMemory();
}

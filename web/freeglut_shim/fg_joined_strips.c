/* The strips fg_geometry.c draws one glDrawElements each, joined into one strip per solid: the
 * strips of a solid share its arrays, so the joined one draws the same triangles in the same
 * order, and the triangles that bridge two strips have no area, so they draw no pixel. */
#include "fg_kept_arrays.h"

#include <GL/gl.h>
#include <stdlib.h>
#include <string.h>

static GLushort *joined;
static GLsizei joinedCount;
static GLsizei joinedCapacity;

static int reserve(GLsizei count)
{
    GLsizei capacity = joinedCapacity ? joinedCapacity : 1024;
    GLushort *grown;
    if (count <= joinedCapacity) return 1;
    while (capacity < count) capacity *= 2;
    /* Not realloc: this build has no other use for it, and it would bring its code along. */
    grown = malloc((size_t)capacity * sizeof *joined);
    if (!grown) return 0;
    if (joined) memcpy(grown, joined, (size_t)joinedCount * sizeof *joined);
    free(joined);
    joined = grown;
    joinedCapacity = capacity;
    return 1;
}

static void drawJoined(void)
{
    if (joinedCount > 0) {
        fghKeptArraysDrawElements(GL_TRIANGLE_STRIP, joinedCount, GL_UNSIGNED_SHORT, joined);
    }
    joinedCount = 0;
}

void fghJoinedStripsDrawElements(GLenum mode, GLsizei count, GLenum type, const GLvoid *indices)
{
    const GLushort *strip = indices;
    GLsizei i;
    if (mode != GL_TRIANGLE_STRIP || type != GL_UNSIGNED_SHORT || count < 3 ||
        !reserve(joinedCount + count + 3)) {
        drawJoined();
        fghKeptArraysDrawElements(mode, count, type, indices);
        return;
    }
    if (joinedCount > 0) {
        /* The last index again, and once more after an odd count, so that the next strip starts
         * on an even place and keeps its winding (the faces are culled); then its first index. */
        const GLushort last = joined[joinedCount - 1];
        joined[joinedCount++] = last;
        if (joinedCount % 2 == 0) joined[joinedCount++] = last;
        joined[joinedCount++] = strip[0];
    }
    for (i = 0; i < count; i++) joined[joinedCount++] = strip[i];
}

/* fg_geometry.c switches its arrays off right after a solid's last strip: the solid is whole. */
void fghJoinedStripsDisableClientState(GLenum array)
{
    drawJoined();
    fghKeptArraysDisableClientState(array);
}

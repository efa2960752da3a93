/* freeglut's header for fg_geometry.c: emscripten's GL/freeglut_std.h declares the solids. */
#ifndef SKELVANE_SHIM_FREEGLUT_H
#define SKELVANE_SHIM_FREEGLUT_H
#include <GL/freeglut_std.h>
#endif

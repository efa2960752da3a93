#pragma once

// The GLUT header brings in gl.h and glu.h; on Windows freeglut's own header routes
// glutInit and glutCreateWindow through its __glut*WithExit entries with `exit`.
#if defined(__APPLE__)
#include <GLUT/glut.h>
#else
#include <GL/glut.h>
#endif

#pragma once

// The test's own model of the camera and the scene transforms, in double precision,
// column-major like OpenGL, so probes do not trust the code under test for positions.

#include <array>

namespace scene_math {

using Mat4 = std::array<double, 16>;

struct Vec3 {
    double x, y, z;
};

struct WindowPoint {
    double x, y;  // pixels, y measured down from the top as in an X image
    double depth;
};

Mat4 identity();
Mat4 multiply(const Mat4& a, const Mat4& b);
Mat4 rotation(double degrees, Vec3 axis);
Mat4 translation(Vec3 offset);
Mat4 perspective(double fovyDegrees, double aspect, double zNear, double zFar);
Mat4 lookAt(Vec3 eye, Vec3 centre, Vec3 up);
Vec3 transformPoint(const Mat4& m, Vec3 p);

// The camera the program is meant to set up for a window of this size.
Mat4 expectedProjection(int width, int height);
Mat4 expectedCamera();

// Where a point in scene space lands in a window of this size.
WindowPoint project(Vec3 scenePoint, int width, int height);

// The model-view transform (minus the camera) of orbiter `index` for this angle and chaos mode.
Mat4 orbiterFrame(double angle, bool chaos, int index);

}  // namespace scene_math

/*
 * Works out in doubles, without calling OpenGL, the matrices the program should set and where a
 * scene point lands in the window. Everything rests on column-major storage reached through at,
 * and on products whose right-hand factor acts on a point first. The expected projection and
 * camera combine in project, while orbiterFrame chains turns and shifts into an orbiter's place in
 * the scene.
 */
#include "gl/scene_math.h"

#include <cmath>

#include "facts/program_facts.h"

namespace scene_math {

namespace {

double& at(Mat4& m, int row, int column)
{
    // Columns lie one after another: row 0, column 3, the x offset, is element 12.
    return m[(column * 4) + row];
}
double at(const Mat4& m, int row, int column)
{
    return m[(column * 4) + row];
}

Vec3 normalised(Vec3 v)
{
    // The vector must not be zero, or the division gives NaN.
    const double length = std::sqrt((v.x * v.x) + (v.y * v.y) + (v.z * v.z));
    return {v.x / length, v.y / length, v.z / length};
}

Vec3 cross(Vec3 a, Vec3 b)
{
    // Order matters: x cross y is z, y cross x is -z.
    return {(a.y * b.z) - (a.z * b.y), (a.z * b.x) - (a.x * b.z), (a.x * b.y) - (a.y * b.x)};
}

}  // namespace

Mat4 identity()
{
    Mat4 m{};
    for (int i = 0; i < 4; ++i) at(m, i, i) = 1.0;
    return m;
}

Mat4 multiply(const Mat4& a, const Mat4& b)
{
    Mat4 m{};
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            for (int k = 0; k < 4; ++k) at(m, row, column) += at(a, row, k) * at(b, k, column);
    return m;
}

Mat4 rotation(double degrees, Vec3 axis)
{
    const Vec3 u = normalised(axis);
    const double c = std::cos(facts::radians(degrees));
    const double s = std::sin(facts::radians(degrees));
    // Axis and angle form, turning anticlockwise as seen from the axis's tip: 90 degrees about z
    // gives c = 0 and s = 1, and takes (1, 0, 0) to (0, 1, 0).
    const double t = 1.0 - c;
    Mat4 m = identity();
    at(m, 0, 0) = u.x * u.x * t + c;
    at(m, 0, 1) = u.x * u.y * t - u.z * s;
    at(m, 0, 2) = u.x * u.z * t + u.y * s;
    at(m, 1, 0) = u.y * u.x * t + u.z * s;
    at(m, 1, 1) = u.y * u.y * t + c;
    at(m, 1, 2) = u.y * u.z * t - u.x * s;
    at(m, 2, 0) = u.z * u.x * t - u.y * s;
    at(m, 2, 1) = u.z * u.y * t + u.x * s;
    at(m, 2, 2) = u.z * u.z * t + c;
    return m;
}

Mat4 translation(Vec3 offset)
{
    Mat4 m = identity();
    at(m, 0, 3) = offset.x;
    at(m, 1, 3) = offset.y;
    at(m, 2, 3) = offset.z;
    return m;
}

Mat4 perspective(double fovyDegrees, double aspect, double zNear, double zFar)
{
    // The field of view is the full vertical angle, hence the half: 90 degrees gives f = 1.
    const double f = 1.0 / std::tan(facts::radians(fovyDegrees / 2.0));
    Mat4 m{};
    at(m, 0, 0) = f / aspect;
    at(m, 1, 1) = f;
    // With the next element, maps the near plane to -1 and the far plane to 1. For planes 1 and 3
    // they are -2 and -3: z = -1 gives -1 / 1, z = -3 gives 3 / 3.
    at(m, 2, 2) = (zFar + zNear) / (zNear - zFar);
    at(m, 2, 3) = 2.0 * zFar * zNear / (zNear - zFar);
    // Makes w the distance in front of the eye, so dividing by it shrinks what is far.
    at(m, 3, 2) = -1.0;
    return m;
}

Mat4 lookAt(Vec3 eye, Vec3 centre, Vec3 up)
{
    const Vec3 forward = normalised({centre.x - eye.x, centre.y - eye.y, centre.z - eye.z});
    // Up must not lie along the view direction, or the cross product is zero and cannot be
    // normalised.
    const Vec3 side = normalised(cross(forward, up));
    // Already of length 1, since side and forward are unit vectors at right angles.
    const Vec3 trueUp = cross(side, forward);
    Mat4 m = identity();
    at(m, 0, 0) = side.x;
    at(m, 0, 1) = side.y;
    at(m, 0, 2) = side.z;
    at(m, 1, 0) = trueUp.x;
    at(m, 1, 1) = trueUp.y;
    at(m, 1, 2) = trueUp.z;
    // The eye looks down its own negative z, so the third row is forward negated.
    at(m, 2, 0) = -forward.x;
    at(m, 2, 1) = -forward.y;
    at(m, 2, 2) = -forward.z;
    // The shift acts first, bringing the eye to the origin before the axes turn.
    return multiply(m, translation({-eye.x, -eye.y, -eye.z}));
}

Vec3 transformPoint(const Mat4& m, Vec3 p)
{
    const double x = (at(m, 0, 0) * p.x) + (at(m, 0, 1) * p.y) + (at(m, 0, 2) * p.z) + at(m, 0, 3);
    const double y = (at(m, 1, 0) * p.x) + (at(m, 1, 1) * p.y) + (at(m, 1, 2) * p.z) + at(m, 1, 3);
    const double z = (at(m, 2, 0) * p.x) + (at(m, 2, 1) * p.y) + (at(m, 2, 2) * p.z) + at(m, 2, 3);
    // Stays 1 for turns and shifts; under a perspective it is the depth, and 0 for a point level
    // with the eye, which must not be passed.
    const double w = (at(m, 3, 0) * p.x) + (at(m, 3, 1) * p.y) + (at(m, 3, 2) * p.z) + at(m, 3, 3);
    return {x / w, y / w, z / w};
}

Mat4 expectedProjection(int width, int height)
{
    // The cast keeps the ratio from being an integer division. A height of 0 would make it
    // infinite, so callers pass at least 1.
    return perspective(facts::fieldOfViewDegrees, static_cast<double>(width) / height,
                       facts::nearPlane, facts::farPlane);
}

Mat4 expectedCamera()
{
    return lookAt({0.0, 0.0, facts::eyeDistance}, {0.0, 0.0, 0.0}, {0.0, 1.0, 0.0});
}

WindowPoint project(Vec3 scenePoint, int width, int height)
{
    const Mat4 clip = multiply(expectedProjection(width, height), expectedCamera());
    const Vec3 ndc = transformPoint(clip, scenePoint);
    // Window y runs down while OpenGL's runs up, hence 1 - y. In a 400 × 400 window (0.5, 0.5,
    // 0.5) becomes x 300, y 100, depth 0.75.
    return {(ndc.x + 1.0) * 0.5 * width, (1.0 - ndc.y) * 0.5 * height, (ndc.z + 1.0) * 0.5};
}

Mat4 orbiterFrame(double angle, bool chaos, int index)
{
    const Vec3 diagonal{facts::tumbleAxis.x, facts::tumbleAxis.y, facts::tumbleAxis.z};
    const Vec3 zAxis{0.0, 0.0, 1.0};
    // Leftmost in the product, so it acts last and tumbles the ring as a whole.
    Mat4 m = chaos ? rotation(angle, diagonal) : identity();
    m = multiply(m, rotation(facts::ringTurnPerDegree * angle, zAxis));
    m = multiply(m, rotation(index * facts::orbiterSpacingDegrees, zAxis));
    m = multiply(m, translation({facts::ringRadius, 0.0, 0.0}));
    // Comes after the shift out to the ring, so the swing turns about the orbiter's own place on
    // it, not the scene's centre. At angle 0, orbiter 0 sits at (ringRadius, 0, swingRadius).
    m = multiply(m, rotation(facts::swingPerDegree * angle, {0.0, 1.0, 0.0}));
    return multiply(m, translation({0.0, 0.0, facts::swingRadius}));
}

}  // namespace scene_math

/*
 * Calls reshapeView at various sizes, reads the viewport and matrices back from OpenGL, and holds
 * them against those scene_math works out separately. A GL context must be current. Each test
 * reshapes before it reads, so none relies on the size another left behind.
 */
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <array>
#include <cmath>

#include "gl/scene_math.h"
#include "render/camera.h"

namespace {

scene_math::Mat4 currentMatrix(GLenum which)
{
    // OpenGL hands matrices back column by column, the order scene_math stores them in, so
    // elements compare index by index.
    scene_math::Mat4 m{};
    glGetDoublev(which, m.data());
    return m;
}

void expectMatrixNear(const scene_math::Mat4& actual, const scene_math::Mat4& expected)
{
    for (std::size_t i = 0; i < actual.size(); ++i) {
        // The tolerance leaves room for an OpenGL that keeps its matrices as floats.
        EXPECT_NEAR(actual[i], expected[i], 1e-5) << "element " << i;
    }
}

void expectCameraFor(int width, int height)
{
    SCOPED_TRACE(testing::Message() << width << " x " << height);
    std::array<GLint, 4> viewport{};
    glGetIntegerv(GL_VIEWPORT, viewport.data());
    EXPECT_EQ(viewport, (std::array<GLint, 4>{0, 0, width, height}));

    GLint mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    // Later transforms act on the current matrix: with the projection left current, they would
    // alter it instead of placing the scene.
    EXPECT_EQ(mode, GL_MODELVIEW);

    expectMatrixNear(currentMatrix(GL_PROJECTION_MATRIX),
                     scene_math::expectedProjection(width, height));
    expectMatrixNear(currentMatrix(GL_MODELVIEW_MATRIX), scene_math::expectedCamera());
}

TEST(ReshapeView, SetsViewportProjectionAndCamera)
{
    struct Size {
        int width, height;
    };
    // Square, wide, tall, the smallest possible, and a ratio that is not whole: 1280 / 1024 =
    // 1.25.
    const std::array<Size, 5> sizes{{{400, 400}, {800, 400}, {400, 800}, {1, 1}, {1280, 1024}}};
    for (const auto& size : sizes) {
        reshapeView(size.width, size.height);
        expectCameraFor(size.width, size.height);
    }
}

TEST(ReshapeView, AspectIsAFloatingPointRatio)
{
    // An integer division would give 1 here, and the scene would be squeezed.
    reshapeView(600, 400);
    const scene_math::Mat4 projection = currentMatrix(GL_PROJECTION_MATRIX);
    // Element 0 is f / aspect and element 5 is f, so their quotient is the aspect alone: 600 / 400
    // = 1.5.
    EXPECT_NEAR(projection[5] / projection[0], 1.5, 1e-9);
}

TEST(ReshapeView, ManyResizesDoNotDrift)
{
    for (int i = 0; i < 1000; ++i) {
        // Widths run within 1 to 1999 and heights within 1 to 1499, never 0: 1 × 1, then 38 × 54.
        // A reshape that multiplied onto the old matrices instead of replacing them would pile up
        // here.
        reshapeView(1 + ((i * 37) % 1999), 1 + ((i * 53) % 1499));
    }
    reshapeView(800, 400);
    expectCameraFor(800, 400);
}

TEST(ReshapeView, ZeroHeightGivesAFiniteProjection)
{
    reshapeView(400, 0);
    std::array<GLint, 4> viewport{};
    glGetIntegerv(GL_VIEWPORT, viewport.data());
    // The viewport keeps the height of 0, while the projection below is the one for a height of 1,
    // an aspect of 400 instead of a division by zero.
    EXPECT_EQ(viewport, (std::array<GLint, 4>{0, 0, 400, 0}));
    const scene_math::Mat4 projection = currentMatrix(GL_PROJECTION_MATRIX);
    for (const double element : projection) {
        EXPECT_TRUE(std::isfinite(element));
    }
    expectMatrixNear(projection, scene_math::expectedProjection(400, 1));
    expectMatrixNear(currentMatrix(GL_MODELVIEW_MATRIX), scene_math::expectedCamera());
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

}  // namespace

/*
 * Reads back the state initRendering left in the test window's context: what must be on, what must
 * be off, the clear colour, and values that must still be OpenGL's defaults. These tests only
 * query, so they rely on the window having been opened first and on no earlier test in the process
 * leaving this state changed.
 */
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <array>

#include "facts/program_facts.h"

// The test window was set up with initRendering, as the program does.

namespace {

TEST(InitRendering, EnablesWhatTheSceneNeeds)
{
    for (const facts::Capability& capability : facts::enabledCapabilities) {
        EXPECT_TRUE(glIsEnabled(capability.value)) << capability.name;
    }
}

TEST(InitRendering, EnablesNothingElse)
{
    // A chosen list, so a capability outside it goes unchecked. One that the program starts to
    // enable has to move from here to the facts' table.
    for (const GLenum capability :
         {GL_LIGHT2, GL_LIGHT3, GL_NORMALIZE, GL_RESCALE_NORMAL, GL_BLEND, GL_FOG, GL_TEXTURE_2D,
          GL_ALPHA_TEST, GL_STENCIL_TEST, GL_SCISSOR_TEST, GL_POLYGON_OFFSET_FILL}) {
        EXPECT_FALSE(glIsEnabled(capability)) << std::hex << capability;
    }
}

TEST(InitRendering, ClearsToTransparentBlack)
{
    // Filled with -1 so that a query which wrote nothing could not pass for zeros.
    std::array<GLfloat, 4> clear{-1, -1, -1, -1};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear.data());
    EXPECT_EQ(clear, (std::array<GLfloat, 4>{0, 0, 0, 0}));
}

TEST(InitRendering, LeavesTheRestAtOpenGLsInitialValues)
{
    // Reused by each query: one that failed would leave the previous value here, and the error
    // check at the end would report it.
    GLint value = 0;
    glGetIntegerv(GL_DEPTH_FUNC, &value);
    EXPECT_EQ(value, GL_LESS);
    glGetIntegerv(GL_CULL_FACE_MODE, &value);
    EXPECT_EQ(value, GL_BACK);
    glGetIntegerv(GL_SHADE_MODEL, &value);
    EXPECT_EQ(value, GL_SMOOTH);
    glGetIntegerv(GL_COLOR_MATERIAL_PARAMETER, &value);
    EXPECT_EQ(value, GL_AMBIENT_AND_DIFFUSE);
    glGetIntegerv(GL_COLOR_MATERIAL_FACE, &value);
    EXPECT_EQ(value, GL_FRONT_AND_BACK);

    using Vec4 = std::array<GLfloat, 4>;
    const auto lightValue = [](GLenum light, GLenum name) {
        Vec4 v{-1, -1, -1, -1};
        glGetLightfv(light, name, v.data());
        return v;
    };
    // Light 0 shines from the viewer along the view direction; light 1 is dark.
    EXPECT_EQ(lightValue(GL_LIGHT0, GL_POSITION), (Vec4{0, 0, 1, 0}));
    // OpenGL's defaults differ by light: light 0 starts with white diffuse, the others with black.
    EXPECT_EQ(lightValue(GL_LIGHT1, GL_POSITION), (Vec4{0, 0, 1, 0}));
    EXPECT_EQ(lightValue(GL_LIGHT0, GL_DIFFUSE), (Vec4{1, 1, 1, 1}));
    EXPECT_EQ(lightValue(GL_LIGHT1, GL_DIFFUSE), (Vec4{0, 0, 0, 1}));
    EXPECT_EQ(lightValue(GL_LIGHT1, GL_SPECULAR), (Vec4{0, 0, 0, 1}));
    // Comes last so that it covers all the queries above.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

}  // namespace

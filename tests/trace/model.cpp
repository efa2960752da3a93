/*
 * States the calls the program should make at start-up, in a reshape and in a frame, and checks
 * handler runs against them. Model::check picks the expected list by the handler's name and
 * argument count, moves the model's state on and leaves the comparison to firstDifference. Idle
 * runs turn the angle and keyboard runs flip the switches that a later frame is built from, so
 * runs must be checked in the order they happened.
 */
#include "trace/model.h"

#include <sstream>

#include "trace/marker_protocol.h"

std::vector<Call> expectedStartUp(const std::string& executable, const std::string& argument)
{
    // The 2 given to glutInit counts the executable and its one argument. The instructions form a
    // single stdout call, so a trace that holds them in several writes must have these joined
    // before it is compared.
    std::vector<Call> calls = {
        toolkit("glutInit", {2}, {}, {executable, argument}),
        toolkit("glutInitDisplayMode", {facts::glutModeOf(facts::displayMode)}),
        toolkit("glutInitWindowSize", {facts::windowWidth, facts::windowHeight}),
        toolkit(std::string(marker::standardOutput), {}, {}, {std::string(facts::instructions)}),
        toolkit("glutCreateWindow", {}, {}, {std::string(facts::windowTitle)}),
        gl("glClearColor", {facts::clearColour.red, facts::clearColour.green,
                            facts::clearColour.blue, facts::clearAlpha}),
    };
    // The table's order matters, because firstDifference compares calls position by position.
    for (const facts::Capability& capability : facts::enabledCapabilities) {
        calls.push_back(gl("glEnable", {}, {std::string(capability.name)}));
    }
    for (const char* registration :
         {"glutDisplayFunc", "glutReshapeFunc", "glutKeyboardFunc", "glutIdleFunc"}) {
        calls.push_back(toolkit(registration, {}, {"set"}));
    }
    calls.push_back(toolkit("glutMainLoop"));
    return calls;
}

std::vector<Call> expectedReshape(int width, int height)
{
    // Both sides become double before the division: 700 by 400 gives 1.75, where integers would
    // give 1. As a toolkit number it is compared exactly.
    const double aspect = static_cast<double>(width) / static_cast<double>(height);
    return {
        gl("glViewport", {0, 0, static_cast<double>(width), static_cast<double>(height)}),
        gl("glMatrixMode", {}, {"GL_PROJECTION"}),
        gl("glLoadIdentity"),
        toolkit("gluPerspective",
                {facts::fieldOfViewDegrees, aspect, facts::nearPlane, facts::farPlane}),
        gl("glMatrixMode", {}, {"GL_MODELVIEW"}),
        gl("glLoadIdentity"),
        toolkit("gluLookAt", {0, 0, facts::eyeDistance, 0, 0, 0, 0, 1, 0}),
    };
}

std::vector<Call> expectedFrame(float angle, facts::Switches on)
{
    std::vector<Call> calls;
    const auto rotate = [&](float degrees, facts::Axis axis) {
        calls.push_back(gl("glRotatef", {degrees, axis.x, axis.y, axis.z}));
    };
    constexpr facts::Axis yAxis{0, 1, 0};
    constexpr facts::Axis zAxis{0, 0, 1};
    // glColor3f takes floats.
    const auto color = [&](facts::Rgb rgb) {
        calls.push_back(gl("glColor3f", {static_cast<float>(rgb.red), static_cast<float>(rgb.green),
                                         static_cast<float>(rgb.blue)}));
    };
    const auto push = [&] { calls.push_back(gl("glPushMatrix")); };
    const auto pop = [&] { calls.push_back(gl("glPopMatrix")); };
    const auto torus = [&] {
        calls.push_back(toolkit("glutSolidTorus", {facts::torusTubeRadius, facts::torusRadius,
                                                   facts::torusSides, facts::torusRings}));
    };
    // glRotatef takes floats, and the program scales the float angle.
    const auto times = [angle](double factor) { return static_cast<float>(factor) * angle; };

    // The two clears are independent: with both switches on, two glClear calls are expected, and
    // with both off none. The mask's parts are written in sorted order, as the dump parser joins
    // them.
    if (on[facts::Switch::colourClearing])
        calls.push_back(gl("glClear", {}, {"GL_COLOR_BUFFER_BIT|GL_DEPTH_BUFFER_BIT"}));
    if (on[facts::Switch::depthClearing]) calls.push_back(gl("glClear", {}, {"GL_DEPTH_BUFFER_BIT"}));
    push();  // scene
    // Placed inside the scene's push and before the core's, so chaos tumbles the core and the ring
    // together.
    if (on[facts::Switch::chaos]) rotate(angle, facts::tumbleAxis);
    push();  // core
    rotate(angle, facts::tumbleAxis);
    color(facts::coreSphereColour);
    calls.push_back(toolkit("glutSolidSphere", {facts::coreSphereRadius, facts::coreSphereSlices,
                                                facts::coreSphereStacks}));
    color(facts::coreCubeColour);
    calls.push_back(toolkit("glutSolidCube", {facts::coreCubeEdge}));
    pop();
    // Follows the core's pop, so it turns the ring without the core and lasts until the scene's
    // pop.
    rotate(times(facts::ringTurnPerDegree), zAxis);
    push();  // ring
    for (int i = 0; i < facts::orbiterCount; ++i) {
        push();
        // The order of transforms is the geometry: turn to the orbiter's place about z, move out
        // to the ring, swing about y, then step off along the swung z axis.
        rotate(static_cast<float>(i * facts::orbiterSpacingDegrees), zAxis);
        calls.push_back(gl("glTranslatef", {facts::ringRadius, 0, 0}));
        rotate(times(facts::swingPerDegree), yAxis);
        calls.push_back(gl("glTranslatef", {0, 0, facts::swingRadius}));
        push();  // the orbiter of its group
        rotate(angle, facts::tumbleAxis);
        calls.push_back(toolkit("glutSolidIcosahedron"));
        // Integer division puts neighbours in one group: with three to a group, orbiters 0 to 2
        // are in group 0 and 3 to 5 in group 1. A group past the last colour sets none. The
        // icosahedron, drawn before this, takes the colour left by the previous drawing.
        const auto group = static_cast<std::size_t>(i / facts::orbitersPerGroup);
        if (group < facts::groupColours.size()) color(facts::groupColours.at(group));
        rotate(angle, facts::tumbleAxis);
        torus();
        // Undoes both earlier turns about this axis: at angle 10 the icosahedron stands at 10
        // degrees, the first torus at 20 and the second at 20 - 20 = 0.
        rotate(-2.0f * angle, facts::tumbleAxis);
        torus();
        pop();
        pop();
    }
    pop();
    pop();
    calls.push_back(toolkit("glutSwapBuffers"));
    return calls;
}

std::string Model::check(const HandlerRun& run)
{
    const std::string& name = run.handler.name;
    const std::vector<double>& arguments = run.handler.numbers;
    std::vector<Call> expected;
    std::ostringstream where;
    where << run.handler;
    if (name == "reshape" && arguments.size() == 2) {
        const int width = static_cast<int>(arguments[0]);
        const int height = static_cast<int>(arguments[1]);
        expected = expectedReshape(width, height);
        // A size is kept when it differs from the last one kept: 400x400 twice and then 700x400
        // leave two entries, and going back to 400x400 adds a third.
        if (sizes.empty() || sizes.back() != std::make_pair(width, height)) {
            sizes.emplace_back(width, height);
        }
        reshaped = true;
    } else if (name == "keyboard" && arguments.size() == 3) {
        // No calls at all: a key flips a switch and requests nothing.
        const auto key = static_cast<unsigned>(arguments[0]);
        keys.push_back(key);
        on = facts::afterKey(on, static_cast<unsigned char>(key));
    } else if (name == "idle" && arguments.empty()) {
        expected = {toolkit("glutPostRedisplay")};
        // One degree per idle call, summed in double and kept as a float; a full turn wraps.
        angle = static_cast<float>(static_cast<double>(angle) + facts::degreesPerFrame);
        if (angle >= static_cast<float>(facts::fullTurnDegrees)) {
            angle -= static_cast<float>(facts::fullTurnDegrees);
        }
        ++idles;
    } else if (name == "display" && arguments.empty()) {
        // Returns before the frame is counted, and without comparing its calls.
        if (!reshaped) return where.str() + " came before any reshape";
        expected = expectedFrame(angle, on);
        where << " (frame " << frames << ", angle " << angle;
        for (const facts::SwitchKey& k : facts::switchKeys) where << ", " << k.name << ' ' << on[k.flips];
        where << ')';
        // Counted after the message is composed, so the first frame is reported as frame 0.
        ++frames;
    } else {
        // A known handler with the wrong number of arguments ends here as well.
        return where.str() + ": not a handler the program registers";
    }
    // The state has already moved on, so a run whose calls differ still counts towards the angle,
    // the switches and the counters.
    const std::string difference = firstDifference(run.calls, expected);
    return difference.empty() ? difference : where.str() + ": " + difference;
}

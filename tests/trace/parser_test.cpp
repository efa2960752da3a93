// The dump parser and the walk on lines of real `apitrace dump` output from a traced run, so that
// a fault in reading the trace shows here, in a second, and not as a fault of the program.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "facts/program_facts.h"
#include "trace/dump_parser.h"
#include "trace/marker_protocol.h"
#include "trace/model.h"
#include "trace/walk.h"

namespace {

// Feeds single dump lines and a whole composed trace through the parser, the marker reader and the
// walk, and checks what comes out. The early tests turn one line into a Call or a Marker with the
// two helpers and compare its fields. The later ones build the start of a run with startOfATrace,
// pass it line by line to a TraceWalk over a Model, and call finish() last, whose text is empty
// when nothing is wrong. One of them alters a line first and another stops early, to see what the
// error then says.
Call parsed(const std::string& line)
{
    const std::optional<Call> call = parseDumpLine(line);
    EXPECT_TRUE(call.has_value()) << line;
    // EXPECT_TRUE records a failure but does not return, so an empty Call stands in here and the
    // remaining checks still run.
    return call.value_or(Call{});
}

// Goes through parsed(), so a line that is no call is reported there first, and then its empty
// Call is searched for a marker.
Marker markerOf(const std::string& line)
{
    const std::optional<Marker> found = markerIn(parsed(line));
    EXPECT_TRUE(found.has_value()) << line;
    return found.value_or(Marker{});
}

TEST(DumpParser, ReadsACallsNamedArgumentsInOrder)
{
    const Call rotate = parsed("72 glRotatef(angle = -12, x = 1, y = 1, z = 1)");
    EXPECT_EQ(rotate.name, "glRotatef");
    EXPECT_EQ(rotate.numbers, (std::vector<double>{-12, 1, 1, 1}));
    EXPECT_TRUE(rotate.words.empty());
    // A plain OpenGL call has this false; a call read out of a marker has it true, as the torus
    // below shows.
    EXPECT_FALSE(rotate.toolkit);

    const Call colour = parsed("171 glColor3f(red = 1, green = 0.1, blue = 0.7)");
    // Compared without tolerance, so the parser must convert 0.1 to the same double as the
    // compiler does.
    EXPECT_EQ(colour.numbers, (std::vector<double>{1, 0.1, 0.7}));
}

TEST(DumpParser, ReadsEnumsMasksWithSortedPartsAndArrays)
{
    EXPECT_EQ(parsed("35 glEnable(cap = GL_DEPTH_TEST)").words,
              std::vector<std::string>{"GL_DEPTH_TEST"});
    // The dump gives the depth bit first; the expected word has the colour bit first and no
    // spaces, so the order in which flags are printed cannot cause a difference.
    EXPECT_EQ(parsed("69 glClear(mask = GL_DEPTH_BUFFER_BIT | GL_COLOR_BUFFER_BIT)").words,
              std::vector<std::string>{"GL_COLOR_BUFFER_BIT|GL_DEPTH_BUFFER_BIT"});
    const Call matrix = parsed(
        "57 glMultMatrixd(m = {1.732050807568878, 0, 0, 0, 0, 1.732050807568878, 0, 0, 0, 0, "
        "-1.033898305084746, -1, 0, 0, -2.033898305084746, 0})");
    // ASSERT ends the test here on a wrong size, since the indexing below would otherwise read
    // past the vector's end.
    ASSERT_EQ(matrix.numbers.size(), 16u);
    EXPECT_EQ(matrix.numbers[10], -1.033898305084746);
    EXPECT_EQ(matrix.numbers[14], -2.033898305084746);
}

TEST(DumpParser, LeavesResultsAndCommentsOutAndSkipsWhatIsNoCall)
{
    // Exactly four numbers are expected, so nothing after the closing parenthesis may add an
    // argument.
    EXPECT_EQ(parsed("23 glViewport(x = 0, y = 0, width = 400, height = 400) // fake").numbers,
              (std::vector<double>{0, 0, 400, 400}));
    EXPECT_EQ(parsed("22 glXMakeContextCurrent(dpy = 0x5589bf70e860, draw = 2097154, read = "
                     "2097154, ctx = 0x5589bf72b290) = True")
                  .name,
              "glXMakeContextCurrent");
    // Neither a comment line nor an empty one is an error: they just give no Call. startOfATrace()
    // opens with such a comment line.
    EXPECT_FALSE(parseDumpLine("// process.name = \"/usr/games/skelvane\"").has_value());
    EXPECT_FALSE(parseDumpLine("").has_value());
}

TEST(DumpParser, ReadsTheShimsMarkersWithExactNumbersAndBothLevelsOfEscapes)
{
    const Marker torus = markerOf(
        "173 glStringMarkerGREMEDY(len = 56, string = \"skelvane call glutSolidTorus "
        "0.20000000000000001 1 10 10\")");
    EXPECT_EQ(torus.kind, "call");
    EXPECT_EQ(torus.call.name, "glutSolidTorus");
    // 0.20000000000000001 is 0.2 in 17 significant digits and reads back as the same double, so
    // exact comparison holds.
    EXPECT_EQ(torus.call.numbers, (std::vector<double>{0.2, 1, 10, 10}));
    EXPECT_TRUE(torus.call.toolkit);

    // In the dump line a newline stands as \\x0a. Undoing the dump's quoting leaves \x0a, and
    // undoing the marker's own leaves the newline byte. The len of 79 counts the marker between
    // those two steps.
    const Marker text = markerOf(
        "8 glStringMarkerGREMEDY(len = 79, string = \"skelvane call stdout "
        "\\\"\\\\x0a\\\\x0aInstructions for QMV612 A3 Ostrel Animation:\\\\x0a\\\"\")");
    EXPECT_EQ(text.call.name, "stdout");
    EXPECT_EQ(text.call.strings, std::vector<std::string>{std::string(facts::instructionTexts[0])});

    const Marker init = markerOf(
        "0 glStringMarkerGREMEDY(len = 78, string = \"skelvane call glutInit 2 "
        "\\\"/usr/games/skelvane\\\" \\\"an-argument\\\"\")");
    // The argument count goes to the numbers and the quoted arguments to the strings, each keeping
    // its order.
    EXPECT_EQ(init.call.numbers, std::vector<double>{2});
    EXPECT_EQ(init.call.strings, (std::vector<std::string>{"/usr/games/skelvane", "an-argument"}));

    const Marker reshape = markerOf(
        "52 glStringMarkerGREMEDY(len = 32, string = \"skelvane handler reshape 400 400\")");
    EXPECT_EQ(reshape.kind, "handler");
    EXPECT_EQ(reshape.call.numbers, (std::vector<double>{400, 400}));
    EXPECT_EQ(markerOf("65 glStringMarkerGREMEDY(len = 31, string = \"skelvane handler-return "
                       "reshape\")")
                  .kind,
              "handler-return");

    // The line parses as a call, but its string lacks the skelvane prefix, so it holds no marker.
    EXPECT_FALSE(markerIn(parsed("9 glStringMarkerGREMEDY(len = 5, string = \"other\")")));
}

// A string as the shim quotes it in a marker: \" \\ and \xHH escapes.
std::string quoted(std::string_view text)
{
    std::string out = "\"";
    for (const char c : text) {
        // Where char is signed, a byte such as 0xc3 would widen to a negative int and print as
        // ffffffc3 instead of two digits.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20 || byte >= 0x7f) {
            std::array<char, 8> escaped{};
            std::snprintf(escaped.data(), escaped.size(), "\\x%02x", byte);
            out += escaped.data();
        } else {
            out += c;
        }
    }
    return out + "\"";
}

// A number as the shim writes it, so that it reads back the same.
std::string written(double value)
{
    std::array<char, 32> text{};
    // Seventeen significant digits are enough for any finite double to read back unchanged; 0.2
    // becomes 0.20000000000000001.
    std::snprintf(text.data(), text.size(), "%.17g", value);
    return text.data();
}

// One of the shim's markers as `apitrace dump` prints it: the call that carries it, numbered, its
// string quoted once more.
std::string markerLine(int number, const std::string& marker)
{
    std::string dumped;
    for (const char c : marker) {
        // A newline that quoted() wrote as \x0a becomes \\x0a here, which gives the second level
        // of escapes.
        if (c == '"' || c == '\\') dumped += '\\';
        dumped += c;
    }
    // The length is that of the marker before this second quoting, so the added backslashes are
    // not counted.
    return std::to_string(number) + " glStringMarkerGREMEDY(len = " +
           std::to_string(marker.size()) + ", string = \"" + dumped + "\")";
}

// The start of a traced run, as the facts make it: start-up in main, the texts in their four
// writes, the toolkit's own calls inside its brackets (as a real run's dump shows them), and the
// first reshape.
std::vector<std::string> startOfATrace()
{
    // Shared by the lambdas below, so calls are numbered from 0 in the order they are added; the
    // leading comment line takes no number.
    int number = 0;
    std::vector<std::string> lines{"// process.name = \"/usr/games/skelvane\""};
    // The arguments are appended as they are, so callers must begin them with a space.
    const auto call = [&](const std::string& name, const std::string& arguments = "") {
        lines.push_back(markerLine(number++, "skelvane call " + name + arguments));
    };
    const auto back = [&](const std::string& name) {
        lines.push_back(markerLine(number++, "skelvane return " + name));
    };
    const auto bracketed = [&](const std::string& name, const std::string& arguments = "") {
        call(name, arguments);
        back(name);
    };
    const auto gl = [&](const std::string& text) {
        lines.push_back(std::to_string(number++) + " " + text);
    };
    const std::string width = std::to_string(facts::windowWidth);
    const std::string height = std::to_string(facts::windowHeight);
    bracketed("glutInit", " 2 " + quoted("/usr/games/skelvane") + " " + quoted("an-argument"));
    bracketed("glutInitDisplayMode", " " + std::to_string(facts::glutModeOf(facts::displayMode)));
    bracketed("glutInitWindowSize", " " + width + " " + height);
    for (const std::string_view text : facts::instructionTexts) {
        bracketed(std::string(marker::standardOutput), " " + quoted(text));
    }
    // Opened and closed separately, unlike bracketed(), so that the context's creation and the
    // first viewport fall inside the toolkit's bracket.
    call("glutCreateWindow", " " + quoted(facts::windowTitle));
    gl("glXCreateNewContext(dpy = 0x5589bf70e860, config = 0x5589bf8042f0, renderType = "
       "GLX_RGBA_TYPE, shareList = NULL, direct = True) = 0x5589bf72b290");
    // The trailing comment also keeps this line from matching the search for the reshape's
    // viewport in a later test, which compares line endings.
    gl("glViewport(x = 0, y = 0, width = " + width + ", height = " + height + ") // the toolkit's");
    back("glutCreateWindow");
    gl("glClearColor(red = " + written(facts::clearColour.red) + ", green = " +
       written(facts::clearColour.green) + ", blue = " + written(facts::clearColour.blue) +
       ", alpha = " + written(facts::clearAlpha) + ")");
    for (const facts::Capability& capability : facts::enabledCapabilities) {
        gl("glEnable(cap = " + std::string(capability.name) + ")");
    }
    for (const char* registration :
         {"glutDisplayFunc", "glutReshapeFunc", "glutKeyboardFunc", "glutIdleFunc"}) {
        // A callback is shown only as set, since its address would say nothing useful to compare.
        bracketed(registration, " set");
    }
    // Has no matching return, because glutMainLoop never returns; the handler below therefore runs
    // while this bracket is still open.
    call("glutMainLoop");
    gl("glXMakeContextCurrent(dpy = 0x5589bf70e860, draw = 2097154, read = 2097154, ctx = "
       "0x5589bf72b290) = True");
    lines.push_back(markerLine(number++, "skelvane handler reshape " + width + " " + height));
    gl("glViewport(x = 0, y = 0, width = " + width + ", height = " + height + ")");
    gl("glMatrixMode(mode = GL_PROJECTION)");
    gl("glLoadIdentity()");
    // The cast comes before the division, so whole-number sizes keep their fraction: 300 by 400
    // would give 0.75, not 0.
    call("gluPerspective", " " + written(facts::fieldOfViewDegrees) + " " +
                               written(static_cast<double>(facts::windowWidth) / facts::windowHeight) + " " +
                               written(facts::nearPlane) + " " + written(facts::farPlane));
    // Fixed text, not worked out from the facts, so it does not follow a change to the field of
    // view or the planes.
    gl("glMultMatrixd(m = {1.732050807568878, 0, 0, 0, 0, 1.732050807568878, 0, 0, 0, 0, "
       "-1.033898305084746, -1, 0, 0, -2.033898305084746, 0})");
    back("gluPerspective");
    gl("glMatrixMode(mode = GL_MODELVIEW)");
    gl("glLoadIdentity()");
    call("gluLookAt", " 0 0 " + written(facts::eyeDistance) + " 0 0 0 0 1 0");
    gl("glMultMatrixf(m = {1, 0, -0, 0, -0, 1, -0, 0, 0, 0, 1, 0, 0, 0, 0, 1})");
    // The minus sign is put before the written number, which needs a positive eye distance.
    gl("glTranslated(x = -0, y = -0, z = -" + written(facts::eyeDistance) + ")");
    back("gluLookAt");
    lines.push_back(markerLine(number++, "skelvane handler-return reshape"));
    return lines;
}

TEST(TraceWalk, SortsARealStartIntoStartUpAndAHandlerRunTheModelExpects)
{
    Model model;
    TraceWalk walk(model);
    for (const std::string& line : startOfATrace()) walk.line(line);
    // The trace ends with glutMainLoop still open, and that must not count as an error.
    EXPECT_EQ(walk.finish(), "");
    EXPECT_EQ(
        firstDifference(walk.startUp(), expectedStartUp("/usr/games/skelvane", "an-argument")), "");
    // One reshape ran, so the walk must have left exactly one size in the model.
    EXPECT_EQ(model.sizes,
              (std::vector<std::pair<int, int>>{{facts::windowWidth, facts::windowHeight}}));
}

TEST(TraceWalk, NamesTheFirstCallThatDiffersFromTheModel)
{
    // The reshape's viewport a pixel too wide.
    std::vector<std::string> lines = startOfATrace();
    const std::string viewport = " glViewport(x = 0, y = 0, width = " +
                                 std::to_string(facts::windowWidth) + ", height = " +
                                 std::to_string(facts::windowHeight) + ")";
    // Searches from the end for a line that finishes with this text; the strict size test leaves
    // room for the call number in front.
    const auto reshaped = std::find_if(lines.rbegin(), lines.rend(), [&](const std::string& l) {
        return l.size() > viewport.size() &&
               l.compare(l.size() - viewport.size(), viewport.size(), viewport) == 0;
    });
    ASSERT_NE(reshaped, lines.rend());
    const std::string wider = std::to_string(facts::windowWidth + 1);
    // The 8 skips "width = " to reach the digits, and only those are replaced, so 400 would become
    // 401 with the height untouched.
    reshaped->replace(reshaped->find("width = ") + 8, std::to_string(facts::windowWidth).size(),
                      wider);
    Model model;
    TraceWalk walk(model);
    for (const std::string& line : lines) walk.line(line);
    const std::string error = walk.finish();
    EXPECT_NE(error.find("reshape"), std::string::npos) << error;
    // Calls are counted from 0 within the handler's run, so its viewport is call 0, shown with the
    // altered width.
    EXPECT_NE(error.find("call 0 is glViewport(0, 0, " + wider + ", " +
                         std::to_string(facts::windowHeight) + ")"),
              std::string::npos)
        << error;
}

TEST(TraceWalk, SaysWhereATraceEndsThatStopsInsideAToolkitCall)
{
    Model model;
    TraceWalk walk(model);
    // Up to the window's creation, and no further.
    for (const std::string& line : startOfATrace()) {
        // The line is fed before the check, so the walk sees the bracket open but never its
        // return.
        walk.line(line);
        if (line.find("skelvane call glutCreateWindow") != std::string::npos) break;
    }
    const std::string error = walk.finish();
    // Unlike an open glutMainLoop, this unfinished call must be reported, and by name.
    EXPECT_NE(error.find("the trace ends inside glutCreateWindow"), std::string::npos) << error;
}

}  // namespace

// The dump parser and the walk on lines of real `apitrace dump` output from a traced run, so that
// a fault in reading the trace shows here, in a second, and not as a fault of the program.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "facts/program_facts.h"
#include "trace/dump_parser.h"
#include "trace/model.h"
#include "trace/walk.h"

namespace {

// Parses a line that ought to hold a call. A miss fails the test with the line shown, and the
// empty Call handed back lets the remaining checks run without reading an empty optional.
Call parsed(const std::string& line)
{
    const std::optional<Call> call = parseDumpLine(line);
    EXPECT_TRUE(call.has_value()) << line;
    return call.value_or(Call{});
}

// Takes the line through both readers, first as a dumped call and then as the marker inside its
// string, so a failure in either one is reported with the line.
Marker markerOf(const std::string& line)
{
    const std::optional<Marker> found = markerIn(parsed(line));
    EXPECT_TRUE(found.has_value()) << line;
    return found.value_or(Marker{});
}

TEST(DumpParser, ReadsACallsNamedArgumentsInOrder)
{
    // The parameter names are dropped and the values keep their order. The toolkit flag stays
    // false, because the parser sets it when reading a marker and not for a plain dumped call.
    const Call rotate = parsed("72 glRotatef(angle = -12, x = 1, y = 1, z = 1)");
    EXPECT_EQ(rotate.name, "glRotatef");
    EXPECT_EQ(rotate.numbers, (std::vector<double>{-12, 1, 1, 1}));
    EXPECT_TRUE(rotate.words.empty());
    EXPECT_FALSE(rotate.toolkit);

    // Exact equality holds here, since strtod and the compiler turn the same decimal text, such as
    // 0.1, into the same double.
    const Call colour = parsed("171 glColor3f(red = 1, green = 0.1, blue = 0.7)");
    EXPECT_EQ(colour.numbers, (std::vector<double>{1, 0.1, 0.7}));
}

TEST(DumpParser, ReadsEnumsMasksWithSortedPartsAndArrays)
{
    EXPECT_EQ(parsed("35 glEnable(cap = GL_DEPTH_TEST)").words,
              std::vector<std::string>{"GL_DEPTH_TEST"});
    // The dump names the depth bit first; sorting puts the colour bit ahead and joins the two with
    // a bare bar, which is the spelling expectedFrame uses.
    EXPECT_EQ(parsed("69 glClear(mask = GL_DEPTH_BUFFER_BIT | GL_COLOR_BUFFER_BIT)").words,
              std::vector<std::string>{"GL_COLOR_BUFFER_BIT|GL_DEPTH_BUFFER_BIT"});
    // Braces end a value just as commas do, so the array is flattened into sixteen plain numbers
    // with nothing to mark where it began.
    const Call matrix = parsed(
        "57 glMultMatrixd(m = {1.732050807568878, 0, 0, 0, 0, 1.732050807568878, 0, 0, 0, 0, "
        "-1.033898305084746, -1, 0, 0, -2.033898305084746, 0})");
    // An assertion that stops the test, because the lines after it index the numbers up to 14.
    ASSERT_EQ(matrix.numbers.size(), 16u);
    EXPECT_EQ(matrix.numbers[10], -1.033898305084746);
    EXPECT_EQ(matrix.numbers[14], -2.033898305084746);
}

TEST(DumpParser, LeavesResultsAndCommentsOutAndSkipsWhatIsNoCall)
{
    // Reading stops at the parenthesis that balances the first one, so the trailing comment adds
    // no words to the call.
    EXPECT_EQ(parsed("23 glViewport(x = 0, y = 0, width = 400, height = 400) // fake").numbers,
              (std::vector<double>{0, 0, 400, 400}));
    // The result after the closing parenthesis is dropped in the same way, and the name is what
    // lies between the first space and the first parenthesis.
    EXPECT_EQ(parsed("22 glXMakeContextCurrent(dpy = 0x5589bf70e860, draw = 2097154, read = "
                     "2097154, ctx = 0x5589bf72b290) = True")
                  .name,
              "glXMakeContextCurrent");
    // This header has no parenthesis and does not start with a digit; the empty line below has no
    // space either, so both give no call.
    EXPECT_FALSE(parseDumpLine("// process.name = \"/usr/games/skelvane\"").has_value());
    EXPECT_FALSE(parseDumpLine("").has_value());
}

TEST(DumpParser, ReadsTheShimsMarkersWithExactNumbersAndBothLevelsOfEscapes)
{
    // The marker is read from the string argument alone, so the outer len of 56 does not show up
    // among the torus's numbers. The 17 digits of 0.20000000000000001 convert back to exactly the
    // double 0.2.
    const Marker torus = markerOf(
        "173 glStringMarkerGREMEDY(len = 56, string = \"skelvane call glutSolidTorus "
        "0.20000000000000001 1 10 10\")");
    EXPECT_EQ(torus.kind, "call");
    EXPECT_EQ(torus.call.name, "glutSolidTorus");
    EXPECT_EQ(torus.call.numbers, (std::vector<double>{0.2, 1, 10, 10}));
    EXPECT_TRUE(torus.call.toolkit);

    // Once the compiler has undone the literal's own escapes, the line holds a doubled backslash
    // before x0a. The first unquoting leaves \x0a, and the second, inside the marker, makes it a
    // newline.
    const Marker text = markerOf(
        "8 glStringMarkerGREMEDY(len = 79, string = \"skelvane call stdout "
        "\\\"\\\\x0a\\\\x0aInstructions for QMV612 A3 Ostrel Animation:\\\\x0a\\\"\")");
    EXPECT_EQ(text.call.name, "stdout");
    EXPECT_EQ(text.call.strings, std::vector<std::string>{std::string(facts::instructionTexts[0])});

    // The bare 2 becomes a number, while the quoted arguments go straight to the strings without
    // being tried as numbers.
    const Marker init = markerOf(
        "0 glStringMarkerGREMEDY(len = 78, string = \"skelvane call glutInit 2 "
        "\\\"/usr/games/skelvane\\\" \\\"an-argument\\\"\")");
    EXPECT_EQ(init.call.numbers, std::vector<double>{2});
    EXPECT_EQ(init.call.strings, (std::vector<std::string>{"/usr/games/skelvane", "an-argument"}));

    // A handler marker has the layout of a call marker, so the new size arrives as the two numbers
    // from which Model::check takes width and height.
    const Marker reshape = markerOf(
        "52 glStringMarkerGREMEDY(len = 32, string = \"skelvane handler reshape 400 400\")");
    EXPECT_EQ(reshape.kind, "handler");
    EXPECT_EQ(reshape.call.numbers, (std::vector<double>{400, 400}));
    EXPECT_EQ(markerOf("65 glStringMarkerGREMEDY(len = 31, string = \"skelvane handler-return "
                       "reshape\")")
                  .kind,
              "handler-return");

    // The call itself parses, but its string lacks the shim's prefix, so it stays an ordinary call
    // and yields no marker.
    EXPECT_FALSE(markerIn(parsed("9 glStringMarkerGREMEDY(len = 5, string = \"other\")")));
}

// The start of a real trace: start-up in main, the texts in four writes, the toolkit's own calls
// inside its brackets, and the first reshape. Long lines are split into literals on purpose.
// NOLINTBEGIN(bugprone-suspicious-missing-comma)
const std::vector<std::string> startOfATrace = {
    "// process.name = \"/usr/games/skelvane\"",
    "0 glStringMarkerGREMEDY(len = 78, string = \"skelvane call glutInit 2 "
    "\\\"/usr/games/skelvane\\\" \\\"an-argument\\\"\")",
    "3 glStringMarkerGREMEDY(len = 24, string = \"skelvane return glutInit\")",
    "4 glStringMarkerGREMEDY(len = 36, string = \"skelvane call glutInitDisplayMode 18\")",
    "5 glStringMarkerGREMEDY(len = 35, string = \"skelvane return glutInitDisplayMode\")",
    "6 glStringMarkerGREMEDY(len = 40, string = \"skelvane call glutInitWindowSize 400 400\")",
    "7 glStringMarkerGREMEDY(len = 34, string = \"skelvane return glutInitWindowSize\")",
    "8 glStringMarkerGREMEDY(len = 79, string = \"skelvane call stdout "
    "\\\"\\\\x0a\\\\x0aInstructions for QMV612 A3 Ostrel Animation:\\\\x0a\\\"\")",
    "9 glStringMarkerGREMEDY(len = 22, string = \"skelvane return stdout\")",
    "10 glStringMarkerGREMEDY(len = 86, string = \"skelvane call stdout "
    "\\\"\\\\x0a\\\\x0aUse 'a' or 'A' to toggle the color buffer redrawing\\\\x0a\\\"\")",
    "11 glStringMarkerGREMEDY(len = 22, string = \"skelvane return stdout\")",
    "12 glStringMarkerGREMEDY(len = 79, string = \"skelvane call stdout "
    "\\\"\\\\x0a\\\\x0aUse 'd' or 'D' to togle the depth buffer\\\\x0a\\\\x0a\\\"\")",
    "13 glStringMarkerGREMEDY(len = 22, string = \"skelvane return stdout\")",
    "14 glStringMarkerGREMEDY(len = 60, string = \"skelvane call stdout "
    "\\\"'c' or 'C' toggles chaos mode\\\\x0a\\\\x0a\\\"\")",
    "15 glStringMarkerGREMEDY(len = 22, string = \"skelvane return stdout\")",
    "16 glStringMarkerGREMEDY(len = 50, string = \"skelvane call glutCreateWindow \\\"QMV612 - "
    "Skelvane\\\"\")",
    "20 glXCreateNewContext(dpy = 0x5589bf70e860, config = 0x5589bf8042f0, renderType = "
    "GLX_RGBA_TYPE, shareList = NULL, direct = True) = 0x5589bf72b290",
    "23 glViewport(x = 0, y = 0, width = 400, height = 400) // fake",
    "33 glStringMarkerGREMEDY(len = 32, string = \"skelvane return glutCreateWindow\")",
    "34 glClearColor(red = 0, green = 0, blue = 0, alpha = 0)",
    "35 glEnable(cap = GL_DEPTH_TEST)",
    "36 glEnable(cap = GL_LIGHTING)",
    "37 glEnable(cap = GL_LIGHT0)",
    "38 glEnable(cap = GL_LIGHT1)",
    "39 glEnable(cap = GL_CULL_FACE)",
    "40 glEnable(cap = GL_COLOR_MATERIAL)",
    "41 glStringMarkerGREMEDY(len = 33, string = \"skelvane call glutDisplayFunc set\")",
    "42 glStringMarkerGREMEDY(len = 31, string = \"skelvane return glutDisplayFunc\")",
    "43 glStringMarkerGREMEDY(len = 33, string = \"skelvane call glutReshapeFunc set\")",
    "44 glStringMarkerGREMEDY(len = 31, string = \"skelvane return glutReshapeFunc\")",
    "45 glStringMarkerGREMEDY(len = 34, string = \"skelvane call glutKeyboardFunc set\")",
    "46 glStringMarkerGREMEDY(len = 32, string = \"skelvane return glutKeyboardFunc\")",
    "47 glStringMarkerGREMEDY(len = 30, string = \"skelvane call glutIdleFunc set\")",
    "48 glStringMarkerGREMEDY(len = 28, string = \"skelvane return glutIdleFunc\")",
    "49 glStringMarkerGREMEDY(len = 26, string = \"skelvane call glutMainLoop\")",
    "51 glXMakeContextCurrent(dpy = 0x5589bf70e860, draw = 2097154, read = 2097154, ctx = "
    "0x5589bf72b290) = True",
    "52 glStringMarkerGREMEDY(len = 32, string = \"skelvane handler reshape 400 400\")",
    "53 glViewport(x = 0, y = 0, width = 400, height = 400)",
    "54 glMatrixMode(mode = GL_PROJECTION)",
    "55 glLoadIdentity()",
    "56 glStringMarkerGREMEDY(len = 38, string = \"skelvane call gluPerspective 60 1 1 60\")",
    "57 glMultMatrixd(m = {1.732050807568878, 0, 0, 0, 0, 1.732050807568878, 0, 0, 0, 0, "
    "-1.033898305084746, -1, 0, 0, -2.033898305084746, 0})",
    "58 glStringMarkerGREMEDY(len = 30, string = \"skelvane return gluPerspective\")",
    "59 glMatrixMode(mode = GL_MODELVIEW)",
    "60 glLoadIdentity()",
    "61 glStringMarkerGREMEDY(len = 42, string = \"skelvane call gluLookAt 0 0 25 0 0 0 0 1 0\")",
    "62 glMultMatrixf(m = {1, 0, -0, 0, -0, 1, -0, 0, 0, 0, 1, 0, 0, 0, 0, 1})",
    "63 glTranslated(x = -0, y = -0, z = -25)",
    "64 glStringMarkerGREMEDY(len = 25, string = \"skelvane return gluLookAt\")",
    "65 glStringMarkerGREMEDY(len = 31, string = \"skelvane handler-return reshape\")",
};
// NOLINTEND(bugprone-suspicious-missing-comma)

TEST(TraceWalk, SortsARealStartIntoStartUpAndAHandlerRunTheModelExpects)
{
    Model model;
    TraceWalk walk(model);
    // Lines go in one at a time in trace order, the header included, so the walk has to pass over
    // what is no call.
    for (const std::string& line : startOfATrace) walk.line(line);
    // An empty text means no difference was found. The glutMainLoop bracket is still open at this
    // point, as its return marker is not in the trace, and that must not count as an error.
    EXPECT_EQ(walk.finish(), "");
    // The trace has four stdout writes where the expected start-up has one call, and a glViewport
    // inside glutCreateWindow that is not expected at all. Equality therefore shows that the
    // writes were joined and the toolkit's inner calls left out.
    EXPECT_EQ(
        firstDifference(walk.startUp(), expectedStartUp("/usr/games/skelvane", "an-argument")), "");
    // The size comes from the handler marker's arguments by way of Model::check, so this also
    // shows that the reshape run reached the model.
    EXPECT_EQ(model.sizes, (std::vector<std::pair<int, int>>{{400, 400}}));
}

TEST(TraceWalk, NamesTheFirstCallThatDiffersFromTheModel)
{
    // A copy, because the shared trace is const and the other tests need it unchanged.
    std::vector<std::string> lines = startOfATrace;
    for (std::string& line : lines) {
        // The number in the match picks out the viewport call of the reshape run; call 23 is also
        // a glViewport, but belongs to glutCreateWindow.
        if (line.rfind("53 glViewport", 0) == 0)
            line = "53 glViewport(x = 0, y = 0, width = 401, height = 400)";
    }
    Model model;
    TraceWalk walk(model);
    for (const std::string& line : lines) walk.line(line);
    const std::string error = walk.finish();
    // Model::check puts the handler and its arguments in front of the difference, so the message
    // names both the run and the call within it.
    EXPECT_NE(error.find("reshape"), std::string::npos) << error;
    // The changed call is the first of its run, hence index 0, and the stream prints the double
    // 401 without decimals.
    EXPECT_NE(error.find("call 0 is glViewport(0, 0, 401, 400)"), std::string::npos) << error;
}

TEST(TraceWalk, SaysWhereATraceEndsThatStopsInsideAToolkitCall)
{
    Model model;
    TraceWalk walk(model);
    // The sixteenth entry is the marker that opens glutCreateWindow. The loop stops there, so its
    // return marker is never fed to the walk.
    for (std::size_t i = 0; i < 16; ++i) walk.line(startOfATrace[i]);
    // No later line can reveal the cut, so it is finish that has to report the bracket left open,
    // with the name of the toolkit call.
    const std::string error = walk.finish();
    EXPECT_NE(error.find("the trace ends inside glutCreateWindow"), std::string::npos) << error;
}

}  // namespace

// skelvane.exe's resources as Debian's tools read them: icoutils' wrestool, ImageMagick and
// mingw-w64's windres. The icon group freeglut gives its window class, which must be the
// artwork, and the version information of the exe's properties, which must be the project's.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "harness/child_process.h"
#include "harness/files.h"
#include "harness/frame.h"
#include "harness/temporary_folder.h"
#include "windows/artwork.h"

#if !defined(UNPACKED_DIR) || !defined(PACKAGE_FOLDER) || !defined(SOURCE_DIR) ||       \
    !defined(PROJECT_VERSION) || !defined(PROJECT_DESCRIPTION) || !defined(WRESTOOL) || \
    !defined(MINGW_WINDRES)
#error "the zip's paths, the project's version and description and the tools must be given"
#endif

namespace {

namespace fs = std::filesystem;

const fs::path exe = fs::path(UNPACKED_DIR) / PACKAGE_FOLDER / "skelvane.exe";
// The sides Windows draws an exe's icon at: 16 in the title bar and the small views, 32 in the
// task bar and Alt+Tab, 48 in Explorer's medium view, 256 in its largest.
const std::set<int> windowsSides = {16, 32, 48, 256};

// The names of the exe's resources of a type, as wrestool lists them ("GLUT_ICON", or "1" for a
// number), in the order of the exe's resource directory.
std::vector<std::string> resourceNames(const std::string& type)
{
    const CommandResult listing = runCommand(WRESTOOL " --list " + shellQuoted(exe));
    EXPECT_EQ(listing.status, ExitStatus::exitedWith(0)) << listing.output;
    std::vector<std::string> names;
    std::istringstream lines(listing.output);
    for (std::string line; std::getline(lines, line);) {
        if (line.find("[type=" + type + " ") == std::string::npos) continue;
        std::istringstream fields(line);
        for (std::string field; fields >> field;) {
            if (field.rfind("--name=", 0) != 0) continue;
            std::string name = field.substr(field.find('=') + 1);
            if (name.size() >= 2 && name.front() == '\'' && name.back() == '\'') {
                name = name.substr(1, name.size() - 2);
            }
            names.push_back(name);
        }
    }
    return names;
}

TEST(WindowsResources, TheOneIconGroupIsFreeglutsAndHoldsTheArtworkAtEverySide)
{
    // Explorer shows the first group, freeglut's window class loads the one named GLUT_ICON.
    ASSERT_EQ(resourceNames("group_icon"), std::vector<std::string>{"GLUT_ICON"});
    const std::set<int> sides = artworkSides();
    for (const int side : windowsSides) EXPECT_EQ(sides.count(side), 1U) << side << " pixels";

    const TemporaryFolder scratch;
    const std::string icon = scratch.file("GLUT_ICON.ico");
    const CommandResult extracted = runCommand(
        WRESTOOL " --extract --type=group_icon --name=GLUT_ICON --output=" + shellQuoted(icon) +
        " " + shellQuoted(exe));
    ASSERT_EQ(extracted.status, ExitStatus::exitedWith(0)) << extracted.output;
    std::istringstream images(outputOf("identify -format '%w %h\\n' " + shellQuoted(icon)));
    std::set<int> iconSides;
    int index = 0;
    for (int width = 0, height = 0; images >> width >> height; ++index) {
        const std::string image = icon + "[" + std::to_string(index) + "]";
        SCOPED_TRACE(image + ", " + std::to_string(width) + " x " + std::to_string(height));
        ASSERT_EQ(width, height);
        EXPECT_TRUE(iconSides.insert(width).second) << "a second image of that side";
        if (sides.count(width) == 0) continue;
        // Both decoded losslessly: not a pixel may differ.
        const Frame expected = decodedPicture(artworkAt(width).string());
        ASSERT_FALSE(expected.empty());
        const Likeness likeness = compare(decodedPicture(image), expected);
        EXPECT_EQ(likeness.mismatch, "");
        EXPECT_EQ(likeness.differing, 0) << "largest difference " << likeness.largestDifference;
        EXPECT_TRUE(decodedOpaque(image)) << "the artwork is opaque; so must its mask be";
    }
    EXPECT_EQ(iconSides, sides) << "the icon's sides against the artwork's";
}

// The fields of the VERSIONINFO that windres decompiles from the exe: FILEVERSION and the like by
// their keyword, each VALUE by the names of the blocks it is in and its own, as
// "StringFileInfo/040904B0/ProductName".
std::map<std::string, std::string> versionInformation()
{
    const CommandResult decompiled =
        runCommand(MINGW_WINDRES " --input-format=coff --output-format=rc " + shellQuoted(exe));
    EXPECT_EQ(decompiled.status, ExitStatus::exitedWith(0)) << decompiled.output;
    const std::size_t start = decompiled.output.find(" VERSIONINFO\n");
    EXPECT_NE(start, std::string::npos) << "no VERSIONINFO among the exe's resources";
    std::map<std::string, std::string> fields;
    if (start == std::string::npos) return fields;
    const auto unquoted = [](const std::string& text) {
        return text.size() >= 2 && text.front() == '"' && text.back() == '"'
                   ? text.substr(1, text.size() - 2)
                   : text;
    };
    std::istringstream lines(decompiled.output.substr(start));
    std::string line;
    std::getline(lines, line);
    // The blocks around the line, outermost first; the last named is the one BEGIN opens.
    std::vector<std::string> blocks;
    std::string named;
    for (int depth = 0; std::getline(lines, line);) {
        const std::size_t first = line.find_first_not_of(' ');
        if (first == std::string::npos) continue;
        line = line.substr(first);
        const std::size_t space = line.find(' ');
        const std::string keyword = line.substr(0, space);
        const std::string rest = space == std::string::npos ? "" : line.substr(space + 1);
        if (keyword == "BEGIN") {
            if (depth++ > 0) blocks.push_back(named);
        } else if (keyword == "END") {
            if (--depth == 0) break;
            if (!blocks.empty()) blocks.pop_back();
        } else if (keyword == "BLOCK") {
            named = unquoted(rest);
        } else if (keyword == "VALUE") {
            // VALUE "Name", "text" or VALUE "Translation", numbers.
            const std::size_t comma = rest.find(", ");
            std::string path;
            for (const std::string& block : blocks) path += block + "/";
            fields[path + unquoted(rest.substr(0, comma))] = unquoted(rest.substr(comma + 2));
        } else if (depth == 0) {
            fields[keyword] = rest;
        }
    }
    return fields;
}

TEST(WindowsResources, VersionInformationIsTheProjectsWithItsLicence)
{
    std::map<std::string, std::string> fields = versionInformation();
    std::string numbers = PROJECT_VERSION;
    for (std::size_t dot = numbers.find('.'); dot != std::string::npos;
         dot = numbers.find('.', dot)) {
        numbers.replace(dot, 1, ", ");
    }
    // Four numbers, of which the project's version gives three.
    EXPECT_EQ(fields["FILEVERSION"], numbers + ", 0");
    EXPECT_EQ(fields["PRODUCTVERSION"], numbers + ", 0");
    // An application (VFT_APP), for Windows NT (VOS_NT_WINDOWS32).
    EXPECT_EQ(fields["FILETYPE"], "0x1");
    EXPECT_EQ(fields["FILEOS"], "0x40004");
    // Windows looks the strings up by the translation: US English (0x409) in UTF-16 (1200, 0x4B0).
    EXPECT_EQ(fields["VarFileInfo/Translation"], "0x409, 1200");
    const std::string strings = "StringFileInfo/040904B0/";
    EXPECT_EQ(fields[strings + "FileVersion"], PROJECT_VERSION);
    EXPECT_EQ(fields[strings + "ProductVersion"], PROJECT_VERSION);
    EXPECT_EQ(fields[strings + "ProductName"], "Skelvane");
    EXPECT_NE(fields[strings + "FileDescription"].find(PROJECT_DESCRIPTION), std::string::npos)
        << fields[strings + "FileDescription"];
    EXPECT_EQ(fields[strings + "OriginalFilename"], "skelvane.exe");
    // The licence's name, its first line, and its copyright line, as LICENSE has them.
    std::istringstream licence(readFile(fs::path(SOURCE_DIR) / "LICENSE"));
    std::string name;
    std::getline(licence, name);
    std::string copyright;
    while (std::getline(licence, copyright) && copyright.rfind("Copyright ", 0) != 0) {
    }
    ASSERT_FALSE(name.empty());
    ASSERT_EQ(copyright.rfind("Copyright ", 0), 0U) << "no copyright line in LICENSE";
    for (const std::string& part : {name, copyright}) {
        EXPECT_NE(fields[strings + "LegalCopyright"].find(part), std::string::npos)
            << fields[strings + "LegalCopyright"];
    }
}

}  // namespace

#include "harness/licences.h"

#include <gtest/gtest.h>

#include <regex>
#include <sstream>

#include "harness/files.h"

namespace fs = std::filesystem;

std::vector<LinkedPart> partsOfGnuLinkMap(const std::string& map)
{
    std::vector<LinkedPart> parts;
    std::istringstream lines(map);
    // At the start of a line (an indented one names the referring file); the path may hold spaces.
    const std::regex memberLine(R"(^(\S.*?/)?([^/(\s]+\.a)\(([^)]+)\).*)");
    const std::regex loadedObject(R"(^LOAD (.*/)?([^/]+\.o)$)");
    bool inMembers = false;
    for (std::string line; std::getline(lines, line);) {
        std::smatch match;
        // rfind with position 0 matches only at the start of the line. Once the heading is seen,
        // blank and indented lines keep the list open, and the first other line that is no member
        // closes it.
        if (line.rfind("Archive member included", 0) == 0) {
            inMembers = true;
        } else if (inMembers && !line.empty() && line[0] != ' ' &&
                   !std::regex_match(line, memberLine)) {
            inMembers = false;
        }
        if (inMembers && std::regex_match(line, match, memberLine)) {
            // "/usr/lib/libm.a(sin.o)" gives archive libm.a and member sin.o; the directory is
            // dropped.
            parts.push_back({match[2], match[3]});
        } else if (std::regex_match(line, match, loadedObject)) {
            parts.push_back({match[2], ""});
        }
    }
    return parts;
}

std::vector<LinkedPart> partsOfWasmLinkMap(const std::string& map)
{
    // "address offset size [out] path(member):(name)", each part once.
    std::set<std::pair<std::string, std::string>> seen;
    std::vector<LinkedPart> parts;
    std::istringstream lines(map);
    // "lib/libc.a(puts.o):(.text)" after the three numbers gives libc.a and puts.o;
    // "main.o:(.text)" leaves the member empty. The name group needs at least one character, so
    // front() below has one to look at.
    const std::regex inputSection(
        R"(^\s*[-0-9a-f]+\s+[0-9a-f]+\s+[0-9a-f]+\s+(.*/)?([^/(]+?)(\(([^)]+)\))?:\(.*)");
    for (std::string line; std::getline(lines, line);) {
        std::smatch match;
        // <internal>: what the linker makes itself, such as the call of the constructors.
        if (std::regex_match(line, match, inputSection) && match.str(2).front() != '<' &&
            seen.insert({match[2], match[4]}).second) {
            parts.push_back({match[2], match[4]});
        }
    }
    return parts;
}

void expectNoticesFor(const std::vector<LinkedPart>& parts, const TermsOf& termsOf,
                      const fs::path& folder, const std::string& into)
{
    // Collected rather than failed on the spot, so that one failure lists them all, sorted and
    // without repeats.
    std::set<std::string> unread;
    for (const LinkedPart& part : parts) {
        const std::string name =
            part.member.empty() ? part.archive : part.archive + "(" + part.member + ")";
        std::vector<Terms> terms;
        if (!termsOf(part, terms)) {
            unread.insert(name);
            continue;
        }
        for (const Terms& met : terms) {
            if (met.licenceFile.empty()) continue;
            // A licence file that is absent reads as empty, so a phrase asked of it is not found
            // and the expectation fails.
            EXPECT_NE(readFile(folder / met.licenceFile).find(met.phrase), std::string::npos)
                << name << " needs \"" << met.phrase << "\" in " << met.licenceFile;
        }
    }
    std::string list;
    for (const std::string& name : unread) list += "\n  " + name;
    EXPECT_TRUE(unread.empty())
        << "in " << into
        << ", but whose terms nobody has read (look them up in "
           "/usr/share/doc/<package>/copyright and give the zip their notice):"
        << list;
}

std::string debianLicenceText(const std::string& copyright, const std::string& licence,
                              const std::string& lineEnd)
{
    // A paragraph of its own that holds the licence, else the first that covers files with it.
    std::string standalone;
    std::string ofFiles;
    std::istringstream lines(copyright);
    bool forFiles = false;
    bool inText = false;
    std::string text;
    // Keeps the first text of each kind. A paragraph without the wanted licence leaves text empty,
    // so the slot stays open for a later one.
    const auto endParagraph = [&] {
        std::string& found = forFiles ? ofFiles : standalone;
        if (found.empty()) found = text;
        forFiles = inText = false;
        text.clear();
    };
    for (std::string line; std::getline(lines, line);) {
        if (line.empty()) {
            endParagraph();
        } else if (line[0] != ' ') {
            // Stays set until the paragraph ends, because the License line comes after the Files
            // line.
            forFiles = forFiles || line.rfind("Files:", 0) == 0;
            // The whole line must match, so "License: MIT" is not met by "License: MIT or GPL";
            // any other unindented line ends the text.
            inText = line == "License: " + licence;
        } else if (inText) {
            // Only the one indenting space goes; deeper indentation is part of the text.
            text += (line == " ." ? "" : line.substr(1)) + lineEnd;
        }
    }
    // The last paragraph may end with the file instead of a blank line.
    endParagraph();
    return standalone.empty() ? ofFiles : standalone;
}

void expectReadmeNamesEveryLicence(const fs::path& folder, std::size_t atLeast)
{
    const std::string readme = readFile(folder / "README.txt");
    std::size_t licences = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("LICENSE", 0) != 0) continue;
        ++licences;
        // The line start and the space after the name make it a list entry: LICENSE is not
        // satisfied by an entry for LICENSE-zlib.
        EXPECT_NE(readme.find("\n  " + name + " "), std::string::npos)
            << "the README's list should name " << name;
    }
    // Without a minimum, a folder with no LICENSE files would pass, as the loop would check
    // nothing.
    EXPECT_GE(licences, atLeast);
}

bool oneOf(const std::string& name, const std::set<std::string>& names)
{
    return names.count(name) > 0;
}

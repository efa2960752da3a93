// Every name a developer's document gives in backticks is one the tree has: a path that exists, a
// file, a function, a test or a setting that the sources, scripts and data hold. A document that
// names what was renamed or removed fails here.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <ostream>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "harness/files.h"

#if !defined(SOURCE_DIR)
#error "SOURCE_DIR must be given"
#endif

namespace {

namespace fs = std::filesystem;

const fs::path sourceDir = SOURCE_DIR;

// The folders of the tree whose files may be named, and whose text holds the names; the
// documents themselves are not among what holds them.
const std::vector<fs::path> named{"src", "tests", "scripts", "web", "tools", "bench", "cmake",
                                  "data", "debian", ".ci", "docs", "CMakeLists.txt", "LICENSE"};

struct Tree {
    std::set<std::string> files;      // every path, from the tree's top
    std::set<std::string> baseNames;  // every file's own name
    std::string text;                 // every file's text but the documents'
};

const Tree& tree()
{
    static const Tree whole = [] {
        Tree found;
        for (const fs::path& top : named) {
            const fs::path at = sourceDir / top;
            std::vector<fs::path> paths{at};
            if (fs::is_directory(at)) {
                for (const auto& entry : fs::recursive_directory_iterator(at)) {
                    paths.push_back(entry.path());
                }
            }
            for (const fs::path& path : paths) {
                if (!fs::exists(path)) continue;
                found.files.insert(fs::relative(path, sourceDir).generic_string());
                if (!fs::is_regular_file(path)) continue;
                found.baseNames.insert(path.filename().string());
                if (path.extension() != ".md") found.text += readFile(path) + "\n";
            }
        }
        return found;
    }();
    return whole;
}

// Each span of inline code outside the fenced blocks, as the document writes it.
std::vector<std::string> namesIn(const std::string& markdown)
{
    std::string prose;
    bool fenced = false;
    std::size_t start = 0;
    while (start < markdown.size()) {
        std::size_t end = markdown.find('\n', start);
        if (end == std::string::npos) end = markdown.size();
        const std::string line = markdown.substr(start, end - start);
        if (line.rfind("```", 0) == 0) {
            fenced = !fenced;
        } else if (!fenced) {
            prose += line + "\n";
        }
        start = end + 1;
    }
    std::vector<std::string> spans;
    const std::regex code("`([^`\n]+)`");
    for (auto match = std::sregex_iterator(prose.begin(), prose.end(), code);
         match != std::sregex_iterator(); ++match) {
        spans.push_back(match->str(1));
    }
    return spans;
}

// What a span names, if it is a name of the tree's at all: a command's first word, a function
// without its arguments, a test by its suite, case and parameter, a member by its class and its
// own name, a name cut short ("...") by what is left; nothing for code that names nothing of the
// tree's (an option, a placeholder, a value, a version, a home folder, a path the build makes).
std::vector<std::string> namedBy(const std::string& span)
{
    std::string name = span.substr(0, span.find(' '));
    // A command line: the tree's own command (a path), or another program, none of the tree's.
    if (name.size() < span.size() && name.find('/') == std::string::npos) return {};
    for (const char* cut : {"...", "\u2026"}) {
        const std::size_t at = name.find(cut);
        if (at != std::string::npos) name.resize(at);
    }
    // A function as its calls and its definition write it, a manual page's section apart.
    const std::size_t arguments = name.find('(');
    if (arguments != std::string::npos) {
        const bool section = std::regex_match(name.substr(arguments), std::regex(R"(\(\d\))"));
        name.resize(arguments);
        if (!section) name += '(';
    }
    while (!name.empty() && (name.back() == '/' || name.back() == ':' || name.back() == '.') &&
           name.back() != '(') {
        name.pop_back();
    }
    static const std::regex version(R"(\d+\.\d+)");
    if (name.size() < 3 || name[0] == '-' || name[0] == '/' || name[0] == '.' || name[0] == '~' ||
        name.find("://") != std::string::npos || name.rfind("build/", 0) == 0 ||
        name.find_first_of("<>*{}$=\"'[],;)") != std::string::npos ||
        std::regex_search(name, version)) {
        return {};
    }
    // Tests, by their parts: Instantiation/Suite.Case/Parameter, or a case alone.
    static const std::regex test(R"(^(?:\w+/)?([A-Z]\w+)\.([A-Z]\w+)(?:/\w+)?$)");
    static const std::regex testCase(R"(^([A-Z]\w+)/\w+$)");
    static const std::regex member(R"(^(\w+)::(\w+\(?)$)");
    std::smatch parts;
    if (std::regex_match(name, parts, test) || std::regex_match(name, parts, member)) {
        return {parts.str(1), parts.str(2)};
    }
    if (std::regex_match(name, parts, testCase)) return {parts.str(1)};
    return {name};
}

bool isPath(const std::string& name)
{
    static const std::regex file(
        R"(.*\.(h|cpp|c|md|sh|js|cjs|py|txt|cmake|html|json|png|gif|rc|desktop|xml|webmanifest|supp|6)$)");
    return name.find('/') != std::string::npos || std::regex_match(name, file);
}

bool endsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Whether the tree has it: a path from the tree's top, from the document's folder or below any of
// the tree's folders, or one the tree's own files speak of (an installed path, a MIME type); a
// file's name; or a word the sources, scripts and data hold.
bool treeHas(const std::string& name, const fs::path& document)
{
    const Tree& t = tree();
    if (t.text.find(name) != std::string::npos) return true;
    if (!isPath(name)) return false;
    const fs::path from = fs::relative(document.parent_path(), sourceDir);
    if (t.files.count(name) == 1 || t.files.count((from / name).generic_string()) == 1 ||
        t.baseNames.count(name) == 1) {
        return true;
    }
    return std::any_of(t.files.begin(), t.files.end(),
                       [&](const std::string& file) { return endsWith(file, "/" + name); });
}

// The documents a developer reads: the README, docs/ and the tests' own.
std::vector<fs::path> developersDocuments()
{
    std::vector<fs::path> found{sourceDir / "README.md", sourceDir / "tests/README.md"};
    for (const auto& entry : fs::directory_iterator(sourceDir / "docs")) {
        if (entry.path().extension() == ".md") found.push_back(entry.path());
    }
    return found;
}

class DocumentNames : public testing::TestWithParam<fs::path> {};

TEST_P(DocumentNames, AreEachOneTheTreeHas)
{
    const std::string text = readFile(GetParam());
    ASSERT_FALSE(text.empty()) << GetParam();
    const std::vector<std::string> spans = namesIn(text);
    EXPECT_FALSE(spans.empty()) << "no name in backticks at all";
    for (const std::string& span : spans) {
        // A name with spaces in it, as the tree writes it (a folder, say).
        if (tree().text.find(span) != std::string::npos) continue;
        for (const std::string& name : namedBy(span)) {
            EXPECT_TRUE(treeHas(name, GetParam())) << "`" << span << "` names " << name
                                                   << ", which the tree does not have";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Documents, DocumentNames, testing::ValuesIn(developersDocuments()),
                         [](const testing::TestParamInfo<fs::path>& info) {
                             std::string name = fs::relative(info.param, sourceDir).string();
                             for (char& c : name) {
                                 if (std::isalnum(static_cast<unsigned char>(c)) == 0) c = '_';
                             }
                             return name;
                         });

}  // namespace

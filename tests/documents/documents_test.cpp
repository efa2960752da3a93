// Every document a user receives, read as its reader sees it, says of the keys, the window's
// title and its size what the program does: a wrong letter, one key given another's job, or a
// wrong title or size fails here.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <iterator>
#include <ostream>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "facts/program_facts.h"
#include "harness/child_process.h"
#include "harness/files.h"

#if !defined(SOURCE_DIR) || !defined(GROFF)
#error "SOURCE_DIR and GROFF must be given"
#endif

namespace {

namespace fs = std::filesystem;

// How a document reaches its reader, and so how its text is read here.
enum class Form : std::uint8_t {
    plainText,   // as it is
    markdown,    // without the table bars and code quotes
    manualPage,  // rendered by groff, as man shows it
    html,        // the markup itself, where the title and the size are attributes
};

// A document, where its keys are told (between two phrases of its text; no keys where the first
// is empty), and how it puts the title and the size (each capture of the size pattern a width or
// a height, in pairs).
struct Document {
    const char* name;
    fs::path path;
    Form form;
    std::string keysFrom, keysTo;
    std::string titlePattern, sizePattern;
};

const std::string titledInProse = R"re(titled "([^"]*)")re";
// std::regex reads bytes: the multiplication sign, two of them in UTF-8, as an alternative.
const std::string sizeInProse =
    R"((\d+) ?(?:x|×) ?(\d+) (?:window|client area)|opens at (\d+) ?(?:x|×) ?(\d+))";

const std::vector<Document> documents = {
    {"ManualPage", fs::path(SOURCE_DIR) / "data/skelvane.6", Form::manualPage, "KEYS", "OPTIONS",
     titledInProse, sizeInProse},
    {"WindowsReadme", fs::path(SOURCE_DIR) / "data/windows/README.txt", Form::plainText, "Keys (",
     "How it was built", titledInProse, sizeInProse},
    {"WebReadme", fs::path(SOURCE_DIR) / "data/web/README.txt", Form::plainText, "Keys (",
     "Putting it on a web host", titledInProse, sizeInProse},
    {"Readme", fs::path(SOURCE_DIR) / "README.md", Form::markdown, "## Keys", "## Run",
     titledInProse, sizeInProse},
    // The page names no keys: its texts are the program's own.
    {"WebPage", fs::path(SOURCE_DIR) / "web/index.html", Form::html, "", "",
     R"re(<title>([^<]*)</title>)re", R"re(id="canvas" width="(\d+)" height="(\d+)")re"},
};

// NOLINTNEXTLINE(readability-identifier-naming): the name GoogleTest looks for.
void PrintTo(const Document& document, std::ostream* out)
{
    *out << document.name;
}

std::string collapsedWhitespace(const std::string& text)
{
    return std::regex_replace(text, std::regex(R"(\s+)"), " ");
}

// The document's text as its reader gets it, every run of white space one space.
std::string readerText(const Document& document)
{
    std::string text;
    if (document.form == Form::manualPage) {
        // ASCII, no hyphenation and lines as long as need be, so that no phrase is broken.
        const CommandResult page = runCommand(GROFF " -man -Tascii -rHY=0 -rLL=500n -P-cbou " +
                                              shellQuoted(document.path) + " 2>&1");
        EXPECT_EQ(page.status, ExitStatus::exitedWith(0)) << page.output;
        text = page.output;
    } else {
        text = readFile(document.path);
    }
    if (document.form == Form::markdown) {
        text.erase(
            std::remove_if(text.begin(), text.end(), [](char c) { return c == '|' || c == '`'; }),
            text.end());
    }
    return collapsedWhitespace(text);
}

// One key entry as a document gives it: the two letters, and what it says the key does.
struct KeyEntry {
    char lower, upper;
    std::string description;
};

// The entries between the document's two phrases: each pair of letters ("a, A" or "a or A")
// with the text up to the next pair.
std::vector<KeyEntry> keyEntries(const Document& document, const std::string& text)
{
    const std::size_t from = text.find(document.keysFrom);
    const std::size_t to = text.find(document.keysTo, from);
    EXPECT_NE(from, std::string::npos) << "no \"" << document.keysFrom << "\"";
    EXPECT_NE(to, std::string::npos) << "no \"" << document.keysTo << "\" after it";
    if (from == std::string::npos || to == std::string::npos) return {};
    const std::string section = text.substr(from, to - from);
    const std::regex pair(R"((?:^| )([A-Za-z])(?:,| or) ([A-Za-z]) )");
    std::vector<KeyEntry> entries;
    std::size_t descriptionStart = 0;
    for (auto match = std::sregex_iterator(section.begin(), section.end(), pair);
         match != std::sregex_iterator(); ++match) {
        if (!entries.empty()) {
            entries.back().description =
                section.substr(descriptionStart, match->position() - descriptionStart);
        }
        entries.push_back({match->str(1)[0], match->str(2)[0], ""});
        descriptionStart = match->position() + match->length();
    }
    if (!entries.empty()) entries.back().description = section.substr(descriptionStart);
    return entries;
}

// Which switch a description is about: the first one it names.
std::string firstSwitchNamed(const std::string& description)
{
    std::size_t earliest = std::string::npos;
    std::string named;
    for (const facts::SwitchKey& key : facts::switchKeys) {
        const std::size_t at = description.find(key.name);
        if (at < earliest) {
            earliest = at;
            named = std::string(key.name);
        }
    }
    return named;
}

// Every capture of every match of the pattern, in order, the empty ones left out.
std::vector<std::string> captures(const std::string& text, const std::string& pattern)
{
    std::vector<std::string> found;
    const std::regex expression(pattern);
    for (auto match = std::sregex_iterator(text.begin(), text.end(), expression);
         match != std::sregex_iterator(); ++match) {
        for (std::size_t i = 1; i < match->size(); ++i) {
            if ((*match)[i].matched) found.push_back(match->str(i));
        }
    }
    return found;
}

class DocumentTest : public testing::TestWithParam<Document> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(fs::exists(GetParam().path)) << GetParam().path;
        text = readerText(GetParam());
        ASSERT_FALSE(text.empty());
    }

    std::string text;
};

// The documents that name the keys.
class DocumentKeys : public DocumentTest {};

TEST_P(DocumentKeys, NamesEachSwitchKeyWithItsOwnSwitchAndNoOtherKey)
{
    const std::vector<KeyEntry> entries = keyEntries(GetParam(), text);
    std::set<std::string> documented;
    std::set<std::string> expected;
    for (const KeyEntry& entry : entries) documented.insert({entry.lower, entry.upper});
    for (const facts::SwitchKey& key : facts::switchKeys) expected.insert({key.lower, key.upper});
    EXPECT_EQ(documented, expected) << "the letters of the keys";
    EXPECT_EQ(entries.size(), facts::switchKeys.size());
    for (const facts::SwitchKey& key : facts::switchKeys) {
        SCOPED_TRACE(std::string{key.lower});
        for (const KeyEntry& entry : entries) {
            if (entry.lower != key.lower || entry.upper != key.upper) continue;
            EXPECT_EQ(firstSwitchNamed(entry.description), key.name)
                << "what the document says it does: " << entry.description;
        }
    }
}

TEST_P(DocumentTest, GivesTheWindowsTitle)
{
    const std::vector<std::string> titles = captures(text, GetParam().titlePattern);
    ASSERT_FALSE(titles.empty()) << "no title found by " << GetParam().titlePattern;
    for (const std::string& title : titles) EXPECT_EQ(title, facts::windowTitle);
}

TEST_P(DocumentTest, GivesTheWindowsSize)
{
    const std::vector<std::string> sizes = captures(text, GetParam().sizePattern);
    ASSERT_FALSE(sizes.empty()) << "no size found by " << GetParam().sizePattern;
    ASSERT_EQ(sizes.size() % 2, 0u);
    for (std::size_t i = 0; i < sizes.size(); i += 2) {
        EXPECT_EQ(sizes[i] + " x " + sizes[i + 1],
                  std::to_string(facts::windowWidth) + " x " + std::to_string(facts::windowHeight));
    }
}

std::string documentName(const testing::TestParamInfo<Document>& info)
{
    return info.param.name;
}

std::vector<Document> documentsNamingKeys()
{
    std::vector<Document> naming;
    std::copy_if(documents.begin(), documents.end(), std::back_inserter(naming),
                 [](const Document& document) { return !document.keysFrom.empty(); });
    return naming;
}

INSTANTIATE_TEST_SUITE_P(Documents, DocumentTest, testing::ValuesIn(documents), documentName);
INSTANTIATE_TEST_SUITE_P(Documents, DocumentKeys, testing::ValuesIn(documentsNamingKeys()),
                         documentName);

}  // namespace

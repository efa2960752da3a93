/*
 * Turns the text of a dumped trace into calls. parseDumpLine takes the name and the text between
 * the parentheses, which readArguments sorts into numbers, words and strings. markerIn looks at a
 * call already parsed and, if its string begins with the shim's prefix, has readMarker split that
 * string again. Strings inside a marker are therefore unescaped twice, first for apitrace's
 * quoting and then for the shim's.
 */
#include "trace/dump_parser.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "trace/marker_protocol.h"

namespace {

// Undoes apitrace's escapes (\" and \\) or the shim's (those and \xHH) in a quoted string at `at`,
// leaving `at` past its closing quote.
std::string unquote(const std::string& text, std::size_t& at)
{
    std::string value;
    for (++at; at < text.size() && text[at] != '"'; ++at) {
        if (text[at] == '\\' && at + 1 < text.size()) {
            ++at;
            if (text[at] == 'x' && at + 2 < text.size()) {
                value += static_cast<char>(std::stoi(text.substr(at + 1, 2), nullptr, 16));
                at += 2;
                continue;
            }
        }
        value += text[at];
    }
    // If the text ends before a closing quote, this leaves the position one past the end, which
    // the callers' loop conditions allow for.
    ++at;
    return value;
}

bool isNumber(const std::string& word, double& number)
{
    char* end = nullptr;
    number = std::strtod(word.c_str(), &end);
    // The whole word must convert: 0.5 is a number and GL_LIGHT0 is not. strtod also reads
    // hexadecimal, so a pointer such as 0x10 counts as a number.
    return !word.empty() && end != word.c_str() && *end == '\0';
}

// Sorts the parts of a mask such as "GL_DEPTH_BUFFER_BIT | GL_COLOR_BUFFER_BIT".
std::string mask(std::vector<std::string> parts)
{
    std::sort(parts.begin(), parts.end());
    std::string joined;
    for (const std::string& part : parts) joined += (joined.empty() ? "" : "|") + part;
    return joined;
}

// The arguments of a dumped call, "x = 1, mask = A | B, m = {1, 2}, s = \"text\"": their values
// in order, numbers apart from words and strings.
void readArguments(const std::string& text, Call& call)
{
    std::vector<std::string> parts;  // of the value being read
    const auto endValue = [&] {
        // Nothing has gathered after a string, between a closing brace and the comma behind it, or
        // in an empty argument list, and then no value is added.
        if (parts.empty()) return;
        double number = 0;
        if (parts.size() == 1 && isNumber(parts[0], number)) {
            call.numbers.push_back(number);
        } else {
            call.words.push_back(mask(parts));
        }
        parts.clear();
    };
    std::size_t at = 0;
    while (at < text.size()) {
        const char c = text[at];
        if (c == '"') {
            call.strings.push_back(unquote(text, at));
        } else if (c == ',' || c == '{' || c == '}') {
            endValue();
            ++at;
        } else if (c == ' ' || c == '|') {
            // A bar does not end the value, so A | B gathers two parts that endValue joins into
            // one word.
            ++at;
        } else {
            const std::size_t end = text.find_first_of(" ,{}|\"", at);
            // At the last word the search gives npos, and substr cuts the overlong length to the
            // rest of the text.
            const std::string word = text.substr(at, end - at);
            at = end == std::string::npos ? text.size() : end;
            if (text.compare(at, 3, " = ") == 0) {
                at += 3;  // a parameter's name
            } else {
                parts.push_back(word);
            }
        }
    }
    endValue();
}

// "skelvane KIND NAME ARGUMENTS...", numbers apart from words and quoted strings.
Marker readMarker(const std::string& text)
{
    Marker marker;
    std::size_t at = 0;
    std::vector<std::string> words;
    while (at < text.size()) {
        if (text[at] == ' ') {
            ++at;
        } else if (text[at] == '"') {
            marker.call.strings.push_back(unquote(text, at));
        } else {
            const std::size_t end = text.find(' ', at);
            words.push_back(text.substr(at, end - at));
            at = end == std::string::npos ? text.size() : end;
        }
    }
    // The first word is the prefix's own, so the kind is at 1, the name at 2 and the arguments
    // from 3. For "skelvane frame-limit 1000" the 1000 therefore lands in the name, not among the
    // numbers.
    if (words.size() >= 2) {
        marker.kind = words[1];
        marker.call.toolkit = true;
        if (words.size() >= 3) marker.call.name = words[2];
        for (std::size_t i = 3; i < words.size(); ++i) {
            double number = 0;
            if (isNumber(words[i], number)) {
                marker.call.numbers.push_back(number);
            } else {
                marker.call.words.push_back(words[i]);
            }
        }
    }
    return marker;
}

// The text between the parentheses that open at `open`, strings and nesting minded.
std::string closingParenthesis(const std::string& text, std::size_t open)
{
    int depth = 0;
    bool quoted = false;
    for (std::size_t i = open; i < text.size(); ++i) {
        if (quoted) {
            // Steps over the escaped character, so that an escaped quote does not end the string
            // and expose its parentheses to the depth count.
            if (text[i] == '\\')
                ++i;
            else if (text[i] == '"')
                quoted = false;
        } else if (text[i] == '"') {
            quoted = true;
        } else if (text[i] == '(') {
            ++depth;
        } else if (text[i] == ')' && --depth == 0) {
            return text.substr(open + 1, i - open - 1);
        }
    }
    // Reached when the parentheses never balance; the rest of the line then counts as the
    // arguments.
    return text.substr(open + 1);
}

}  // namespace

std::optional<Call> parseDumpLine(const std::string& text)
{
    const std::size_t space = text.find(' ');
    const std::size_t open = text.find('(');
    // The first character that is not a digit must be the first space, and the parenthesis must
    // come after it. A header starting with // fails because its first such character is at 0 and
    // its space at 2.
    if (space == std::string::npos || open == std::string::npos || open < space ||
        text.find_first_not_of("0123456789") != space) {
        return std::nullopt;
    }
    Call call;
    call.name = text.substr(space + 1, open - space - 1);
    readArguments(closingParenthesis(text, open), call);
    return call;
}

std::optional<Marker> markerIn(const Call& call)
{
    if (call.name != "glStringMarkerGREMEDY" || call.strings.empty() ||
        call.strings[0].rfind(marker::prefix.data(), 0, marker::prefix.size()) != 0) {
        return std::nullopt;
    }
    return readMarker(call.strings[0]);
}

/*
 * Builds, prints and compares the calls of a trace. The gl and toolkit functions make calls, and
 * firstDifference walks two series in step, with same judging each pair and the stream operator
 * describing the first that differs. The toolkit flag decides how numbers compare: exactly for a
 * toolkit call, as printed for an OpenGL call.
 */
#include "trace/calls.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <utility>

std::ostream& operator<<(std::ostream& out, const Call& call)
{
    out << call.name << '(';
    // Shared by all three loops, so the argument kinds join into one list: a 2 and the string a
    // print as (2, "a").
    const char* separator = "";
    for (const double n : call.numbers) {
        out << separator << n;
        separator = ", ";
    }
    for (const std::string& w : call.words) {
        out << separator << w;
        separator = ", ";
    }
    for (const std::string& s : call.strings) {
        out << separator << '"' << s << '"';
        separator = ", ";
    }
    return out << ')';
}

namespace {

std::string describe(const Call& call)
{
    std::ostringstream text;
    text << call;
    return text.str();
}

// apitrace prints a float with 7 significant digits; the model's floats are compared as printed.
double asPrinted(double value)
{
    std::array<char, 32> text{};
    std::snprintf(text.data(), text.size(), "%.7g", value);
    return std::strtod(text.data(), nullptr);
}

}  // namespace

bool same(const Call& actual, const Call& expected)
{
    // Equal sizes are settled here, which lets the loop below index both number lists with one
    // counter.
    if (actual.name != expected.name || actual.toolkit != expected.toolkit ||
        actual.words != expected.words || actual.strings != expected.strings ||
        actual.numbers.size() != expected.numbers.size()) {
        return false;
    }
    for (std::size_t i = 0; i < actual.numbers.size(); ++i) {
        // The actual number was already read from printed text, so the expected one alone is
        // rounded: 0.1f widens to 0.10000000149..., prints as 0.1 and then equals the dump's 0.1.
        const double wanted =
            expected.toolkit ? expected.numbers[i] : asPrinted(expected.numbers[i]);
        if (actual.numbers[i] != wanted) return false;
    }
    return true;
}

// Empty if the calls are the expected ones, else where and how they first differ.
std::string firstDifference(const std::vector<Call>& actual, const std::vector<Call>& expected)
{
    // Runs to the end of the longer series, so a missing or an extra call is a difference too.
    for (std::size_t i = 0; i < actual.size() || i < expected.size(); ++i) {
        if (i < actual.size() && i < expected.size() && same(actual[i], expected[i])) continue;
        std::ostringstream text;
        text << "call " << i << " is "
             << (i < actual.size() ? describe(actual[i]) : "(none: no more calls)") << ", expected "
             << (i < expected.size() ? describe(expected[i]) : "(none)");
        return text.str();
    }
    return {};
}

Call gl(const std::string& name, std::vector<double> numbers, std::vector<std::string> words)
{
    return Call{name, std::move(numbers), std::move(words), {}, false};
}

Call toolkit(const std::string& name, std::vector<double> numbers, std::vector<std::string> words,
             std::vector<std::string> strings)
{
    return Call{name, std::move(numbers), std::move(words), std::move(strings), true};
}

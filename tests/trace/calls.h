#pragma once

// The calls of a trace, and how a series of them differs from the one expected.

#include <ostream>
#include <string>
#include <vector>

// One call the program makes: an OpenGL call as apitrace dumps it, or a toolkit call as its
// marker names it.
struct Call {
    std::string name;
    std::vector<double> numbers;
    std::vector<std::string> words;    // enums, masks (parts sorted), "set" and "null" pointers
    std::vector<std::string> strings;  // string arguments
    bool toolkit = false;              // read from a marker, its numbers exact
};

std::ostream& operator<<(std::ostream& out, const Call& call);

// Whether the call is the expected one: an OpenGL call's numbers as apitrace prints them.
bool same(const Call& actual, const Call& expected);

// Empty if the calls are the expected ones, else where and how they first differ.
std::string firstDifference(const std::vector<Call>& actual, const std::vector<Call>& expected);

Call gl(const std::string& name, std::vector<double> numbers = {},
        std::vector<std::string> words = {});
Call toolkit(const std::string& name, std::vector<double> numbers = {},
             std::vector<std::string> words = {}, std::vector<std::string> strings = {});

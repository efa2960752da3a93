#pragma once

// The keys a keyboard names rather than types as a character, as the facts and every launcher
// name them.

#include <cstdint>

enum class Key : std::uint8_t { space, escape, enter, tab, backspace, f1, f4 };

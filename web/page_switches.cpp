// What the page shows of the display switches, read from the program's own table and record:
// which keys there are, and whether each switch is on now. Linked into the web build alone.
#include <cstddef>

#include "shell/animation_state.h"

extern "C" {

int skelvaneSwitchCount()
{
    return static_cast<int>(switchKeys.size());
}

// The key, in lower case, that flips the switch; 0 past the last.
int skelvaneSwitchKey(int which)
{
    const auto index = static_cast<std::size_t>(which);
    return which >= 0 && index < switchKeys.size() ? switchKeys[index].lower : 0;
}

// 1 while the switch is on, 0 while it is off or past the last.
int skelvaneSwitchOn(int which)
{
    const auto index = static_cast<std::size_t>(which);
    return which >= 0 && index < switchKeys.size() && animationState.*switchKeys[index].flag ? 1
                                                                                            : 0;
}
}

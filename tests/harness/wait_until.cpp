/*
 * Measures and waits on the steady clock, which changes to the system time do not disturb.
 * waitUntil takes its timeout as given; callers multiply it by the patience themselves.
 */
#include "harness/wait_until.h"

#include <cstdlib>
#include <iostream>
#include <thread>

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void pause(double seconds)
{
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

bool waitUntil(const std::function<bool()>& done, double timeoutSeconds, double pauseSeconds)
{
    const auto start = Clock::now();
    for (;;) {
        // Asked before the clock is read, so even a timeout of 0 gets one question.
        if (done()) return true;
        if (secondsSince(start) > timeoutSeconds) return false;
        pause(pauseSeconds);
    }
}

double machinePatience()
{
    static const double factor = [] {
        const char* value = std::getenv("SKELVANE_TEST_PATIENCE");
        if (value == nullptr) return 1.0;
        char* end = nullptr;
        const double parsed = std::strtod(value, &end);
        // The whole value must parse: "2.5" is taken, "2x" is refused.
        if (end != value && *end == '\0' && parsed > 0.0) return parsed;
        std::cerr << "SKELVANE_TEST_PATIENCE=" << value << " is not a positive number; using 1\n";
        return 1.0;
    }();
    return factor;
}

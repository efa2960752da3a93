#include "harness/wait_until.h"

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
        if (done()) return true;
        if (secondsSince(start) > timeoutSeconds) return false;
        pause(pauseSeconds);
    }
}

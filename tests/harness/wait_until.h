#pragma once

#include <chrono>
#include <functional>

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start);

// Sleeps; for spacing samples taken over time, never to wait for something to happen.
void pause(double seconds);

// Asks `done` until it says yes or the timeout passes, a short pause between two questions;
// whether it said yes. A predicate that sees the wait cannot succeed says yes and notes why.
bool waitUntil(const std::function<bool()>& done, double timeoutSeconds,
               double pauseSeconds = 0.002);

// SKELVANE_TEST_PATIENCE, a factor every wait of the tests is multiplied by, for a slow machine:
// 1 if unset, or (said on standard error) if it is not a positive number.
double machinePatience();

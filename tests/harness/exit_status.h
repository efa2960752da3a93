#pragma once

#include <cstdint>
#include <ostream>

// How a run of the program ended, one convention for every way of running it.
struct ExitStatus {
    enum class How : std::uint8_t { stillRunning, exited, killed };
    How how = How::stillRunning;
    int value = 0;  // the exit code, or the number of the signal that killed it

    static constexpr ExitStatus exitedWith(int code) { return {How::exited, code}; }
    static constexpr ExitStatus killedBy(int signal) { return {How::killed, signal}; }

    [[nodiscard]] bool ended() const { return how != How::stillRunning; }
    bool operator==(const ExitStatus& other) const
    {
        return how == other.how && (how == How::stillRunning || value == other.value);
    }
    bool operator!=(const ExitStatus& other) const { return !(*this == other); }
};

inline std::ostream& operator<<(std::ostream& out, const ExitStatus& status)
{
    switch (status.how) {
    case ExitStatus::How::stillRunning:
        return out << "still running";
    case ExitStatus::How::exited:
        return out << "exited with status " << status.value;
    case ExitStatus::How::killed:
        return out << "killed by signal " << status.value;
    }
    return out;
}

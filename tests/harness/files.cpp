#include "harness/files.h"

#include <fstream>
#include <sstream>

#include "harness/child_process.h"

namespace {

// How long a command whose output a test reads may take, on a busy machine.
constexpr double commandSeconds = 60.0;

}  // namespace

std::string shellQuoted(const std::filesystem::path& path)
{
    std::string quoted = "'";
    // A quote ends the string, adds an escaped quote and reopens it: it's becomes 'it'\''s'.
    for (const char c : path.string())
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

std::string readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string outputOf(const std::string& command)
{
    const Finished finished = runToExit({{"sh", "-c", command}, {}}, commandSeconds);
    return finished.status == ExitStatus::exitedWith(0) ? finished.standardOutput : std::string();
}

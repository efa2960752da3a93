#include "harness/temporary_folder.h"

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <set>

namespace {

// The folders still here, removed should the test process leave through exit(). Never
// destroyed, so that the exit handler can still use it.
std::set<std::string>& folders()
{
    static auto* const all = new std::set<std::string>;
    return *all;
}

void removeFolder(const std::string& path)
{
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
}

void removeLeftFolders()
{
    for (const std::string& path : folders()) removeFolder(path);
}

std::string makeFolder()
{
    static std::once_flag atExit;
    std::call_once(atExit, [] { std::atexit(removeLeftFolders); });
    const char* base = std::getenv("TMPDIR");
    std::string pattern =
        std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/skelvane-test-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) return {};
    folders().insert(pattern);
    return pattern;
}

}  // namespace

TemporaryFolder::TemporaryFolder() : path_(makeFolder()) {}

TemporaryFolder::~TemporaryFolder()
{
    if (path_.empty()) return;
    folders().erase(path_);
    removeFolder(path_);
}

#pragma once

#include <string>

// A folder of the test's own under $TMPDIR (or /tmp), removed with everything in it when the
// owner goes, on every way out of the test, and at the latest when the test process exits.
class TemporaryFolder {
public:
    TemporaryFolder();
    ~TemporaryFolder();
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;
    TemporaryFolder(TemporaryFolder&&) = delete;
    TemporaryFolder& operator=(TemporaryFolder&&) = delete;

    // Empty if no folder could be made.
    [[nodiscard]] const std::string& path() const { return path_; }
    // The path of a file of this name in the folder.
    [[nodiscard]] std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

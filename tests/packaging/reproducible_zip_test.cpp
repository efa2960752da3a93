// A download (the Windows zip, the web page's zip) built twice from copies of this tree, in two
// folders (the second's path longer and holding spaces) one after the other: the same bytes, its
// entries in path order, dated by the commit and with plain modes.
#include <gtest/gtest.h>

#include <array>
#include <ctime>
#include <sstream>
#include <string>
#include <vector>

#include "harness/child_process.h"
#include "harness/files.h"

#if !defined(FIRST_ZIP) || !defined(SECOND_ZIP) || !defined(SOURCE_DIR)
#error "FIRST_ZIP, SECOND_ZIP and SOURCE_DIR must be given"
#endif

namespace {

// What zipinfo says of one entry.
struct ZipEntry {
    std::string mode;  // as ls shows it: drwxr-xr-x
    std::string time;  // yyyymmdd.hhmmss, UTC
    std::string name;
};

std::vector<ZipEntry> entriesOf(const std::string& zip)
{
    const CommandResult listing = runCommand("TZ=UTC0 zipinfo -T -l " + shellQuoted(zip));
    EXPECT_EQ(listing.status, ExitStatus::exitedWith(0)) << listing.output;
    std::vector<ZipEntry> entries;
    std::istringstream lines(listing.output);
    for (std::string line; std::getline(lines, line);) {
        // mode, version, system, size, type, compressed size, method, time, name
        std::istringstream fields(line);
        ZipEntry entry;
        std::string skipped;
        if (!(fields >> entry.mode) || entry.mode.size() != 10) continue;
        for (int i = 0; i < 6; ++i) fields >> skipped;
        fields >> entry.time >> std::ws;
        std::getline(fields, entry.name);
        entries.push_back(entry);
    }
    return entries;
}

// The time the scripts date a build of this tree with.
std::time_t sourceDateEpoch()
{
    const CommandResult epoch =
        runCommand("bash -c 'source \"$1\"/scripts/lib/common.sh && source_date_epoch' bash " +
                   shellQuoted(SOURCE_DIR));
    EXPECT_EQ(epoch.status, ExitStatus::exitedWith(0)) << epoch.output;
    return static_cast<std::time_t>(std::stoll(epoch.output));
}

TEST(ReproducibleZip, IsTheSameByteForByteBuiltElsewhereLater)
{
    const std::string first = readFile(FIRST_ZIP);
    const std::string second = readFile(SECOND_ZIP);
    ASSERT_FALSE(first.empty());
    EXPECT_TRUE(first == second)
        << FIRST_ZIP " and " SECOND_ZIP " differ:\n"
        << runCommand("TZ=UTC0 zipinfo -T -l " + shellQuoted(FIRST_ZIP)).output
        << runCommand("TZ=UTC0 zipinfo -T -l " + shellQuoted(SECOND_ZIP)).output;
}

TEST(ReproducibleZip, EntriesComeInPathOrderDatedByTheCommitWithPlainModes)
{
    // A zip's times are local and in steps of two seconds; zip rounds odd seconds up.
    const std::time_t epoch = (sourceDateEpoch() + 1) / 2 * 2;
    std::array<char, 32> commitTime{};
    std::strftime(commitTime.data(), commitTime.size(), "%Y%m%d.%H%M%S", std::gmtime(&epoch));
    const std::vector<ZipEntry> entries = entriesOf(FIRST_ZIP);
    ASSERT_FALSE(entries.empty());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const ZipEntry& entry = entries[i];
        SCOPED_TRACE(entry.name);
        if (i > 0) {
            EXPECT_LT(entries[i - 1].name, entry.name);
        }
        EXPECT_EQ(entry.time, commitTime.data());
        const bool folder = entry.name.back() == '/';
        const bool program =
            entry.name.size() > 4 && entry.name.substr(entry.name.size() - 4) == ".exe";
        EXPECT_EQ(entry.mode, folder ? "drwxr-xr-x" : program ? "-rwxr-xr-x" : "-rw-r--r--");
    }
}

}  // namespace

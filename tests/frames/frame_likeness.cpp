/*
 * Scores a frame against a range of the Linux build's frames, keeps the closest, and turns a
 * likeness into test expectations. Both bestFit overloads cut the range to what was recorded and
 * give one shared search a way to fetch a frame by number, so frames in memory and frames on disk
 * are ranked alike. The figures printed, recorded and shown on failure all come from describe.
 */
#include <gtest/gtest.h>

#include "frames/frame_likeness.h"

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <sstream>

namespace {

// The best fit among the frames numbered first to last, each read by frameNumbered.
template <typename FrameNumbered>
BestFit searchBestFit(const Frame& frame, int first, int last, FrameNumbered frameNumbered)
{
    BestFit best;
    // Below any real share, so a first frame with no pixel equal (0.0) still replaces it. An empty
    // range leaves number at 0 and this at -1.
    best.likeness.identical = -1.0;
    for (int number = std::max(first, 1); number <= last; ++number) {
        const Likeness likeness = compare(frame, frameNumbered(number));
        // Strictly greater, so among equally like frames the lowest number wins.
        if (likeness.identical > best.likeness.identical) {
            best.likeness = likeness;
            best.number = number;
        }
    }
    return best;
}

}  // namespace

std::string describe(const Likeness& likeness)
{
    std::ostringstream text;
    text.precision(2);
    if (!likeness.mismatch.empty()) return likeness.mismatch;
    // Shares run from 0 to 1: 0.8996 prints as 89.96%.
    text << std::fixed << 100.0 * likeness.identical << "% identical, " << 100.0 * likeness.farOff
         << "% off by more than " << farOffLevels << " levels, largest difference "
         << likeness.largestDifference;
    return text.str();
}

BestFit bestFit(const Frame& frame, const NativeFrames& native, int first, int last)
{
    const int recorded = static_cast<int>(native.frames.size());
    // The explicit reference return keeps the search from copying a whole frame for each
    // candidate.
    return searchBestFit(frame, first, std::min(last, recorded), [&](int number) -> const Frame& {
        return native.frames[static_cast<std::size_t>(number - 1)];
    });
}

BestFit bestFit(const Frame& frame, const NativeRecording& native, int first, int last)
{
    // A failed recording counts 0 frames, so the search reads nothing and returns number 0.
    return searchBestFit(frame, first, std::min(last, native.count()),
                         [&](int number) { return native.frame(number); });
}

void expectAlike(const Likeness& likeness, tolerance::FrameLikeness bounds, const std::string& what,
                 const std::string& note)
{
    const std::string figures = describe(likeness) + note;
    std::cout << what << ": " << figures << "\n";
    testing::Test::RecordProperty(what, figures);
    EXPECT_EQ(likeness.mismatch, "") << what;
    EXPECT_GE(likeness.identical, bounds.leastIdentical) << what << ": " << figures;
    EXPECT_LE(likeness.farOff, bounds.mostFarOff) << what << ": " << figures;
}

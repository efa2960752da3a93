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
    best.likeness.identical = -1.0;
    for (int number = std::max(first, 1); number <= last; ++number) {
        const Likeness likeness = compare(frame, frameNumbered(number));
        if (likeness.identical > best.likeness.identical) {
            best.likeness = likeness;
            best.number = number;
        }
    }
    return best;
}

}  // namespace

Likeness compare(const Frame& a, const Frame& b)
{
    Likeness likeness;
    if (a.width != b.width || a.height != b.height || a.pixels.empty()) return likeness;
    std::size_t identical = 0;
    std::size_t farOff = 0;
    int largest = 0;
    for (std::size_t i = 0; i < a.pixels.size(); ++i) {
        const Pixel& p = a.pixels[i];
        const Pixel& q = b.pixels[i];
        const int difference = std::max(
            {std::abs(p.red - q.red), std::abs(p.green - q.green), std::abs(p.blue - q.blue)});
        if (difference == 0) ++identical;
        if (difference > 8) ++farOff;
        largest = std::max(largest, difference);
    }
    const auto total = static_cast<double>(a.pixels.size());
    likeness.identical = static_cast<double>(identical) / total;
    likeness.offByMoreThan8 = static_cast<double>(farOff) / total;
    likeness.largestDifference = largest;
    return likeness;
}

std::string describe(const Likeness& likeness)
{
    std::ostringstream text;
    text.precision(2);
    text << std::fixed << 100.0 * likeness.identical << "% identical, "
         << 100.0 * likeness.offByMoreThan8 << "% off by more than 8 levels, largest difference "
         << likeness.largestDifference;
    return text.str();
}

BestFit bestFit(const Frame& frame, const NativeFrames& native, int first, int last)
{
    const int recorded = static_cast<int>(native.frames.size());
    return searchBestFit(frame, first, std::min(last, recorded), [&](int number) -> const Frame& {
        return native.frames[static_cast<std::size_t>(number - 1)];
    });
}

BestFit bestFit(const Frame& frame, const NativeRecording& native, int first, int last)
{
    return searchBestFit(frame, first, std::min(last, native.count()),
                         [&](int number) { return native.frame(number); });
}

void expectAlike(const Likeness& likeness, tolerance::FrameLikeness bounds, const std::string& what,
                 const std::string& note)
{
    const std::string figures = describe(likeness) + note;
    std::cout << what << ": " << figures << "\n";
    testing::Test::RecordProperty(what, figures);
    EXPECT_GE(likeness.identical, bounds.leastIdentical) << what << ": " << figures;
    EXPECT_LE(likeness.offByMoreThan8, bounds.mostOffByMoreThan8) << what << ": " << figures;
}

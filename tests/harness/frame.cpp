#include "harness/frame.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <sstream>

std::ostream& operator<<(std::ostream& out, const Pixel& pixel)
{
    return out << '(' << pixel.red << ", " << pixel.green << ", " << pixel.blue << ')';
}

int Frame::countLit() const
{
    return static_cast<int>(
        std::count_if(pixels.begin(), pixels.end(), [](const Pixel& p) { return !p.isBlack(); }));
}

namespace {

bool holdsItsSize(const Frame& frame)
{
    return frame.width > 0 && frame.height > 0 &&
           frame.pixels.size() ==
               static_cast<std::size_t>(frame.width) * static_cast<std::size_t>(frame.height);
}

std::string describe(const Frame& frame)
{
    std::ostringstream text;
    text << frame.width << " x " << frame.height;
    if (frame.pixels.size() != static_cast<std::size_t>(std::max(frame.width, 0)) *
                                   static_cast<std::size_t>(std::max(frame.height, 0))) {
        text << " (holding " << frame.pixels.size() << " pixels)";
    }
    return text.str();
}

}  // namespace

FrameDifference countDifferences(const Frame& a, const Frame& b)
{
    FrameDifference difference;
    if (!holdsItsSize(a) || !holdsItsSize(b) || a.width != b.width || a.height != b.height) {
        difference.mismatch = "a " + describe(a) + " frame against a " + describe(b) + " one";
        return difference;
    }
    for (std::size_t i = 0; i < a.pixels.size(); ++i) {
        if (!(a.pixels[i] == b.pixels[i])) ++difference.pixels;
    }
    return difference;
}

int shadeError(Pixel pixel, Color color)
{
    const auto shade = [&color](double factor) {
        const auto lit = [factor](double component) {
            return std::min(255.0, 255.0 * component * factor);
        };
        return std::array<double, 3>{lit(color.red), lit(color.green), lit(color.blue)};
    };
    // Only a full channel clamps below 1.2, so every shade and every Gouraud blend of shades
    // lies in the triangle spanned by these three.
    const std::array<double, 3> dark = shade(0.2);
    const std::array<double, 3> full = shade(1.0);
    const std::array<double, 3> brightest = shade(1.2);
    const std::array<int, 3> actual{pixel.red, pixel.green, pixel.blue};

    constexpr int steps = 200;
    double best = 255.0;
    for (int a = 0; a <= steps; ++a) {
        for (int b = 0; a + b <= steps; ++b) {
            const double wa = static_cast<double>(a) / steps;
            const double wb = static_cast<double>(b) / steps;
            const double wc = 1.0 - wa - wb;
            double error = 0.0;
            for (std::size_t channel = 0; channel < 3; ++channel) {
                const double blend =
                    (wa * dark[channel]) + (wb * full[channel]) + (wc * brightest[channel]);
                error = std::max(error, std::abs(actual[channel] - blend));
            }
            best = std::min(best, error);
        }
    }
    return static_cast<int>(std::lround(best));
}

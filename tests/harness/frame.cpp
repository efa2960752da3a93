#include "harness/frame.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

std::ostream& operator<<(std::ostream& out, const Pixel& pixel)
{
    return out << '(' << pixel.red << ", " << pixel.green << ", " << pixel.blue << ')';
}

int Frame::countLit() const
{
    return static_cast<int>(
        std::count_if(pixels.begin(), pixels.end(), [](const Pixel& p) { return !p.isBlack(); }));
}

int countDifferences(const Frame& a, const Frame& b)
{
    int differences = 0;
    for (std::size_t i = 0; i < a.pixels.size(); ++i) {
        if (!(a.pixels[i] == b.pixels[i])) ++differences;
    }
    return differences;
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
                    wa * dark[channel] + wb * full[channel] + wc * brightest[channel];
                error = std::max(error, std::abs(actual[channel] - blend));
            }
            best = std::min(best, error);
        }
    }
    return static_cast<int>(std::lround(best));
}

/*
 * Holds captured pictures as rows of RGB pixels and measures how alike two of them are, or how
 * near one pixel is to a lit colour. A picture arrives as decoded pixels or as the bytes of a
 * binary PPM, and both routes end in the Frame constructor, which settles whether the result is
 * whole or empty. Bad input to the constructor or the parser therefore gives an empty frame rather
 * than an error, and compare turns such a frame into a mismatch.
 */
#include "harness/frame.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>

std::ostream& operator<<(std::ostream& out, const Pixel& pixel)
{
    return out << '(' << pixel.red << ", " << pixel.green << ", " << pixel.blue << ')';
}

Frame::Frame(int width, int height, std::vector<Pixel> pixels)
{
    // Widening each side before multiplying keeps a large size from overflowing int. Returning
    // here leaves the members at their defaults, the 0 x 0 frame.
    if (width <= 0 || height <= 0 ||
        pixels.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) {
        return;
    }
    width_ = width;
    height_ = height;
    pixels_ = std::move(pixels);
}

Pixel Frame::at(int x, int y) const
{
    if (x < 0 || y < 0 || x >= width_ || y >= height_) {
        throw std::out_of_range("no pixel at " + std::to_string(x) + ", " + std::to_string(y) +
                                " in a " + std::to_string(width_) + " x " +
                                std::to_string(height_) + " frame");
    }
    // Row by row from the top: in a frame 400 wide, (3, 2) is index 2 * 400 + 3 = 803.
    return pixels_[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width_)) +
                   static_cast<std::size_t>(x)];
}

int Frame::countLit() const
{
    return static_cast<int>(std::count_if(pixels_.begin(), pixels_.end(),
                                          [](const Pixel& p) { return !p.isBlack(); }));
}

Likeness compare(const Frame& a, const Frame& b)
{
    Likeness likeness;
    if (a.empty() || b.empty() || a.width() != b.width() || a.height() != b.height()) {
        likeness.mismatch = "a " + std::to_string(a.width()) + " x " +
                            std::to_string(a.height()) + " frame against a " +
                            std::to_string(b.width()) + " x " + std::to_string(b.height()) +
                            " one";
        // The other figures keep their defaults, which already mean wholly different. The larger
        // count is taken because one side may be empty; two empty frames give 0 here, so callers
        // must look at mismatch first.
        likeness.differing = static_cast<int>(std::max(a.pixels().size(), b.pixels().size()));
        return likeness;
    }
    std::size_t identical = 0;
    std::size_t farOff = 0;
    int largest = 0;
    for (std::size_t i = 0; i < a.pixels().size(); ++i) {
        const Pixel& p = a.pixels()[i];
        const Pixel& q = b.pixels()[i];
        // The worst channel decides: (10, 20, 30) against (12, 20, 21) differs by 9, which is past
        // farOffLevels.
        const int difference = std::max(
            {std::abs(p.red - q.red), std::abs(p.green - q.green), std::abs(p.blue - q.blue)});
        if (difference == 0) ++identical;
        if (difference > farOffLevels) ++farOff;
        largest = std::max(largest, difference);
    }
    // Not zero, since empty frames returned above.
    const auto total = static_cast<double>(a.pixels().size());
    likeness.differing = static_cast<int>(a.pixels().size() - identical);
    likeness.identical = static_cast<double>(identical) / total;
    likeness.farOff = static_cast<double>(farOff) / total;
    likeness.largestDifference = largest;
    return likeness;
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
    // A component of 0.5 gives 25.5, 127.5 and 153 for the three factors; one of 1.0 gives 51, 255
    // and 255.
    const std::array<double, 3> full = shade(1.0);
    const std::array<double, 3> brightest = shade(1.2);
    const std::array<int, 3> actual{pixel.red, pixel.green, pixel.blue};

    // Tries weights in steps of 1/200 that sum to 1, and keeps the blend whose worst channel is
    // nearest the pixel.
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

Frame portablePixmap(const std::string& bytes)
{
    std::istringstream in(bytes);
    std::string magic;
    int width = 0;
    int height = 0;
    int maximum = 0;
    if (!(in >> magic >> width >> height >> maximum) || magic != "P6" || maximum != 255 ||
        width <= 0 || height <= 0) {
        return {};
    }
    // Takes just the one whitespace byte that ends the header; skipping more could swallow pixel
    // bytes that happen to look like whitespace.
    in.get();
    const auto start = static_cast<std::size_t>(in.tellg());
    const std::size_t size = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3;
    // For "P6 2 1 255" and a newline, start is 11 and size 6, so 17 bytes are needed; bytes beyond
    // that are ignored.
    if (bytes.size() < start + size) return {};
    std::vector<Pixel> pixels;
    pixels.reserve(size / 3);
    for (std::size_t i = start; i < start + size; i += 3) {
        // Without the cast, a byte above 127 would turn negative where char is signed.
        pixels.push_back({static_cast<unsigned char>(bytes[i]),
                          static_cast<unsigned char>(bytes[i + 1]),
                          static_cast<unsigned char>(bytes[i + 2])});
    }
    return {width, height, std::move(pixels)};
}

#pragma once

#include <ostream>
#include <string>
#include <vector>

struct Pixel {
    int red, green, blue;

    bool operator==(const Pixel& other) const
    {
        return red == other.red && green == other.green && blue == other.blue;
    }
    [[nodiscard]] bool isBlack() const { return red == 0 && green == 0 && blue == 0; }
};

std::ostream& operator<<(std::ostream& out, const Pixel& pixel);

// What a window shows, however it was read back: from the X server, from a browser's canvas.
// Whole or empty: it holds a pixel for every place of its size, or it is the empty 0 x 0 frame
// (nothing could be read).
class Frame {
public:
    Frame() = default;
    // Rows from the top, width times height of them; any other count makes the empty frame.
    Frame(int width, int height, std::vector<Pixel> pixels);

    [[nodiscard]] int width() const { return width_; }
    [[nodiscard]] int height() const { return height_; }
    [[nodiscard]] bool empty() const { return pixels_.empty(); }
    [[nodiscard]] const std::vector<Pixel>& pixels() const { return pixels_; }
    // From the top left; outside the frame it throws std::out_of_range, which fails the test.
    [[nodiscard]] Pixel at(int x, int y) const;
    [[nodiscard]] int countLit() const;

private:
    int width_ = 0;
    int height_ = 0;
    std::vector<Pixel> pixels_;
};

// Two frames held pixel by pixel: the one comparison every suite makes. Frames of different sizes
// cannot be compared, nor can an empty one (nothing was captured): `mismatch` then names both
// sizes, and the figures count every pixel as different.
struct Likeness {
    std::string mismatch;         // "a 400 x 400 frame against a 0 x 0 one", or empty
    int differing = 0;            // pixels that differ in some channel
    double identical = 0.0;       // share of pixels equal in every channel
    double farOff = 1.0;          // share of pixels off by more than farOffLevels in some channel
    int largestDifference = 255;  // in any channel of any pixel
};

// A pixel is far off another when a channel differs by more than this many levels (of 255):
// past the level or two by which renderers round the same surface otherwise.
constexpr int farOffLevels = 8;

Likeness compare(const Frame& a, const Frame& b);

// The picture of a binary PPM (P6, 8 bits a channel) held whole in bytes; the empty frame if they
// are not one.
Frame portablePixmap(const std::string& bytes);

struct Color {
    double red, green, blue;
};

// How far (largest channel error, 0 to 255) a pixel is from the lit shades of a colour: the colour
// times a lighting factor from the ambient 0.2 up to 1.2, clamped as OpenGL clamps, and the blends
// of such shades that smooth shading makes across a face.
int shadeError(Pixel pixel, Color color);

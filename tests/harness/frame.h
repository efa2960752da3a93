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
    bool isBlack() const { return red == 0 && green == 0 && blue == 0; }
};

std::ostream& operator<<(std::ostream& out, const Pixel& pixel);

// What a window shows, however it was read back: from the X server, from a browser's canvas.
struct Frame {
    int width = 0;
    int height = 0;
    std::vector<Pixel> pixels;  // rows from the top

    Pixel at(int x, int y) const
    {
        return pixels[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width)) +
                      static_cast<std::size_t>(x)];
    }
    int countLit() const;
};

// Two frames held pixel by pixel. Frames of different sizes cannot be compared, nor can an empty
// one (nothing was captured) or one that does not hold its size's pixels: `mismatch` then names
// both, for the caller to assert empty before it uses `pixels`.
struct FrameDifference {
    int pixels = 0;        // how many pixels differ, if the frames could be compared
    std::string mismatch;  // "a 400 x 400 frame against a 0 x 0 one", or empty
};

FrameDifference countDifferences(const Frame& a, const Frame& b);

struct Color {
    double red, green, blue;
};

// How far (largest channel error, 0 to 255) a pixel is from the lit shades of a colour: the colour
// times a lighting factor from the ambient 0.2 up to 1.2, clamped as OpenGL clamps, and the blends
// of such shades that smooth shading makes across a face.
int shadeError(Pixel pixel, Color color);

#pragma once

#include <filesystem>
#include <set>
#include <string>

#include "harness/frame.h"

// The artwork the exe's icon is made from, data/icons/hicolor/<side>x<side>/apps/skelvane.png,
// and pictures as ImageMagick decodes them, to hold the icon's images to it.

// The sides the artwork has a PNG of.
std::set<int> artworkSides();
std::filesystem::path artworkAt(int side);

// The pixels of an image: a file, or one image of an icon file as file[index]; the empty frame if
// ImageMagick cannot read it.
Frame decodedPicture(const std::string& image);
// Whether ImageMagick finds every pixel of the image opaque.
bool decodedOpaque(const std::string& image);

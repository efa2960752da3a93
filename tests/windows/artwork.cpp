/*
 * Finds the square icon PNGs in the source tree and has ImageMagick's convert decode images, to
 * pixels in one call and to an opacity verdict in another.
 */
#include "windows/artwork.h"

#include <algorithm>
#include <cctype>

#include "harness/files.h"

#ifndef SOURCE_DIR
#error "SOURCE_DIR must be given"
#endif

namespace fs = std::filesystem;

namespace {

const fs::path hicolor = fs::path(SOURCE_DIR) / "data/icons/hicolor";

}  // namespace

std::set<int> artworkSides()
{
    std::set<int> sides;
    std::error_code error;
    // Given an error code, a folder that cannot be opened yields no entries rather than an
    // exception, so the set comes back empty.
    for (const auto& entry : fs::directory_iterator(hicolor, error)) {
        const std::string name = entry.path().filename().string();
        const std::size_t cross = name.find('x');
        if (cross == std::string::npos) continue;
        const std::string side = name.substr(0, cross);
        // "48x48" gives 48; "48x32" and "48x48@2" fail the comparison. The digit check keeps
        // std::stoi from throwing on a name like "axa".
        if (!side.empty() && side.find_first_not_of("0123456789") == std::string::npos &&
            name.substr(cross + 1) == side && fs::exists(entry.path() / "apps/skelvane.png")) {
            sides.insert(std::stoi(side));
        }
    }
    return sides;
}

fs::path artworkAt(int side)
{
    return hicolor / (std::to_string(side) + "x" + std::to_string(side)) / "apps/skelvane.png";
}

Frame decodedPicture(const std::string& image)
{
    // PPM carries no alpha channel, so transparency has to be asked about separately, in
    // decodedOpaque.
    return portablePixmap(outputOf("convert " + shellQuoted(image) + " -depth 8 ppm:-"));
}

bool decodedOpaque(const std::string& image)
{
    std::string answer = outputOf("convert " + shellQuoted(image) + " -format '%[opaque]' info:");
    // "true" from ImageMagick 6.9; in any case, for the versions not tried here.
    std::transform(answer.begin(), answer.end(), answer.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return answer == "true";
}

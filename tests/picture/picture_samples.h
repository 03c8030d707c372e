#pragma once

#include <string>

#include "common/picture.h"

// Small pictures made in the test, in the forms the catalogue holds.
namespace picture_samples {

// Left half red, right half blue, so orientation and colour can be checked.
common::RgbImage redBlue(int width, int height);

// Windows bitmap of 24 bits per pixel, rows bottom-up unless topDown.
std::string bitmap24(const common::RgbImage& image, bool topDown = false);

// Windows bitmap of 8 bits per pixel with a two-colour palette: red, blue.
std::string bitmap8RedBlue(int width, int height);

// A bitmap header that claims the given size, with no pixels behind it.
std::string bitmapHeaderOnly(int width, int height);

// A bitmap whose headers claim width x height pixels of 24 or 8 bits (8: a
// palette of 256 black entries), followed by the pixel bytes given; none
// given makes a crafted file that is only headers.
std::string bitmapClaiming(int width, int height, int bitsPerPixel,
                           const std::string& pixels = {});

// The JPEG with the size in its frame header replaced.
std::string withJpegSize(std::string jpeg, int width, int height);

std::string png(const common::RgbImage& image);

// Pixel (x, y) is near the colour, allowing for JPEG's losses.
bool near(const common::RgbImage& image, int x, int y, int r, int g, int b);

}  // namespace picture_samples

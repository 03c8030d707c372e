#pragma once

#include <string>

// Picture bytes as the images table and the readers table hold them.
namespace pagetest {

// A JPEG of the given size.
std::string jpegPicture(int width, int height);
// An uncompressed 24-bit Windows bitmap of the given size.
std::string bitmapPicture(int width, int height);
// A small JPEG whose header claims 65535 × 65535 pixels.
std::string jpegClaimingHugeSize();
// A bitmap header that claims 60000 × 60000 pixels, with a few bytes of data.
std::string bitmapClaimingHugeSize();

}  // namespace pagetest

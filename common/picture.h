#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Pictures of the catalogue: the logo file and the cover pictures stored in
// the database. Every decoder checks the size the picture claims before it
// allocates anything, so a broken or hostile picture is refused instead of
// exhausting memory.
namespace common {

// Refused before decoding: larger input, and pictures beyond these sizes.
inline constexpr std::size_t kMaxPictureBytes = 16u << 20;
inline constexpr int kMaxPictureSide = 16384;
inline constexpr long long kMaxPicturePixels = 40'000'000;

// 8-bit RGB pixels, rows from top to bottom, no padding.
struct RgbImage {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> pixels;
};

// True when a picture of this size may be decoded.
bool pictureSizeAllowed(long long width, long long height);

// Empty when the bytes are no picture of that kind or are refused. A JPEG
// cut short in its image data still decodes (the missing part grey), as
// viewers show it; one cut short in its headers does not.
std::optional<RgbImage> tryDecodeJpeg(std::string_view bytes);
// A Windows bitmap ("BM" file).
std::optional<RgbImage> tryDecodeBitmap(std::string_view bytes);
std::optional<RgbImage> tryDecodePng(std::string_view bytes);

// JPEG file bytes of the image; quality 1 to 100. Throws common::Error when
// the image is empty or cannot be encoded.
std::string encodeJpeg(const RgbImage& image, int quality);

// Quality of every picture the browser gets from a file.
inline constexpr int kBrowserJpegQuality = 90;

// Reads a picture file whole (JPEG, Windows bitmap or PNG) and returns it as
// JPEG of quality 90, as the pages send the logo. Throws common::FileError
// with a German message naming the file when it is missing, cannot be read,
// is too large or holds no known picture.
std::string loadPictureFile(const std::filesystem::path& path);

// Decoders with a smaller pixel budget than the one above. A JPEG is
// decoded at the smallest of libjpeg-turbo's scales (1/8 to 1) that still
// gives at least the size it has when fitted into fitWidth × fitHeight,
// which costs a fraction of a full decode; 0 decodes it whole.
std::optional<RgbImage> tryDecodeJpegWithin(std::string_view bytes, long long maxPixels,
                                            int fitWidth = 0, int fitHeight = 0);
std::optional<RgbImage> tryDecodeBitmapWithin(std::string_view bytes, long long maxPixels);

// The size of a width × height picture made smaller to fit within maxWidth ×
// maxHeight with its proportions kept (at least 1 × 1); unchanged when it
// fits already.
struct PictureSize {
    int width;
    int height;
};
PictureSize fittedSize(int width, int height, int maxWidth, int maxHeight);

// The image made smaller, by averaging, to its fittedSize.
RgbImage scaledToFit(RgbImage image, int maxWidth, int maxHeight);

// Covers are decoded only up to this many pixels, so that decoding,
// scaling and encoding one costs under 100 ms on a small server; an 8-bit
// bitmap is the dearest kind (bench/cover_picture_bench: 12 megapixels
// took 260 to 350 ms).
inline constexpr long long kMaxCoverPixels = 4'000'000;

// The cover picture for the browser: a JPEG, or else a Windows bitmap, of at
// most kMaxCoverPixels, scaled to fit within maxWidth × maxHeight and encoded
// as JPEG of quality 90; nothing for anything else.
std::optional<std::string> coverPictureAsJpeg(std::string_view bytes, int maxWidth, int maxHeight);

}  // namespace common

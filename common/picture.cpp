/*
 * Loads picture files, and turns stored cover bytes into JPEGs for the browser. readPictureBytes
 * checks existence, file type and size before reading. Each entry point then tries the decoders in
 * a fixed order and re-encodes the first result as JPEG of quality 90.
 */
#include "common/picture.h"

#include <fstream>
#include <system_error>

#include "common/errors.h"

namespace common {
namespace {

namespace fs = std::filesystem;

// The whole file, or a FileError in the words the pages show.
std::string readPictureBytes(const fs::path& path) {
    std::error_code error;
    // The error code is not checked, because a failed status is either not_found or some other
    // type that is not regular, and both are handled below.
    fs::file_status status = fs::status(path, error);
    if (status.type() == fs::file_type::not_found) {
        throw FileError("Datei nicht gefunden: " + path.string());
    }
    if (status.type() != fs::file_type::regular) {
        throw FileError("Datei kann nicht gelesen werden: " + path.string());
    }
    std::uintmax_t size = fs::file_size(path, error);
    if (error) throw FileError("Datei kann nicht gelesen werden: " + path.string());
    // The size is checked before the buffer is allocated, so a file over kMaxPictureBytes is never
    // read.
    if (size > kMaxPictureBytes) throw FileError("Die Bilddatei ist zu groß: " + path.string());
    std::string bytes(static_cast<size_t>(size), '\0');
    std::ifstream file(path, std::ios::binary);
    // A short read also fails here, for example when the file shrank after its size was taken.
    if (!file.read(bytes.data(), static_cast<std::streamsize>(bytes.size()))) {
        throw FileError("Datei kann nicht gelesen werden: " + path.string());
    }
    return bytes;
}

}  // namespace

bool pictureSizeAllowed(long long width, long long height) {
    return width > 0 && height > 0 && width <= kMaxPictureSide && height <= kMaxPictureSide &&
           width * height <= kMaxPicturePixels;
}

std::string loadPictureFile(const fs::path& path) {
    std::string bytes = readPictureBytes(path);
    std::optional<RgbImage> image = tryDecodeJpeg(bytes);
    // Each decoder first checks its format's signature and returns empty for any other format, so
    // the next one in order gets its turn.
    if (!image) image = tryDecodeBitmap(bytes);
    if (!image) image = tryDecodePng(bytes);
    if (!image) throw FileError("Die Datei enthält kein bekanntes Bild: " + path.string());
    return encodeJpeg(*image, kBrowserJpegQuality);
}

std::optional<std::string> coverPictureAsJpeg(std::string_view bytes, int maxWidth, int maxHeight) {
    std::optional<RgbImage> image =
        tryDecodeJpegWithin(bytes, kMaxCoverPixels, maxWidth, maxHeight);
    if (!image) image = tryDecodeBitmapWithin(bytes, kMaxCoverPixels);
    if (!image) return std::nullopt;
    // The reduced JPEG scale is only approximate, so scaledToFit brings the image to the exact
    // fitted size.
    return encodeJpeg(scaledToFit(std::move(*image), maxWidth, maxHeight), kBrowserJpegQuality);
}

}  // namespace common

// Windows bitmap and PNG decoding with stb_image, built here with only those
// two decoders and no file access, so no other format's code can be reached
// by the bytes of a picture.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_BMP
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#define STBI_MAX_DIMENSIONS 16384
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

#include <cstdint>
#include <cstdlib>
#include <memory>

#include "common/picture.h"

namespace common {
namespace {

struct StbFree {
    void operator()(unsigned char* pixels) const { stbi_image_free(pixels); }
};

bool startsWith(std::string_view bytes, std::string_view magic) {
    return bytes.substr(0, magic.size()) == magic;
}

// Reads the size from the header first and decodes only an allowed size.
std::optional<RgbImage> decodeWithStb(std::string_view bytes, long long maxPixels) {
    if (bytes.size() > kMaxPictureBytes) return std::nullopt;
    auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
    int length = static_cast<int>(bytes.size());
    int width = 0, height = 0, channels = 0;
    // The header of a top-down bitmap gives a negative height.
    if (!stbi_info_from_memory(data, length, &width, &height, &channels) ||
        !pictureSizeAllowed(width, std::llabs(static_cast<long long>(height))) ||
        static_cast<long long>(width) * std::llabs(static_cast<long long>(height)) > maxPixels) {
        return std::nullopt;
    }
    std::unique_ptr<unsigned char, StbFree> pixels(
        stbi_load_from_memory(data, length, &width, &height, &channels, 3));
    if (!pixels || !pictureSizeAllowed(width, height)) return std::nullopt;
    RgbImage image;
    image.width = width;
    image.height = height;
    size_t size = static_cast<size_t>(width) * static_cast<size_t>(height) * 3;
    image.pixels.assign(pixels.get(), pixels.get() + size);
    return image;
}

// stb_image enlarges its buffer to what a data chunk claims before reading
// the chunk, so a few bytes claiming gigabytes would have them allocated. A
// PNG whose chunk claims more bytes than follow it is broken anyway.
bool pngChunksFit(std::string_view bytes) {
    size_t at = 8;  // after the signature
    while (at + 8 <= bytes.size()) {
        auto byte = [&](size_t i) {
            return static_cast<uint32_t>(static_cast<unsigned char>(bytes[i]));
        };
        uint32_t length = byte(at) << 24 | byte(at + 1) << 16 | byte(at + 2) << 8 | byte(at + 3);
        if (length > bytes.size() - at - 8) return false;
        if (bytes.substr(at + 4, 4) == "IEND") break;
        at += 12 + static_cast<size_t>(length);  // length, type, data, checksum
    }
    return true;
}

}  // namespace

std::optional<RgbImage> tryDecodeBitmap(std::string_view bytes) {
    return tryDecodeBitmapWithin(bytes, kMaxPicturePixels);
}

std::optional<RgbImage> tryDecodeBitmapWithin(std::string_view bytes, long long maxPixels) {
    if (!startsWith(bytes, "BM")) return std::nullopt;
    return decodeWithStb(bytes, maxPixels);
}

std::optional<RgbImage> tryDecodePng(std::string_view bytes) {
    if (!startsWith(bytes, "\x89PNG\r\n\x1a\n") || !pngChunksFit(bytes)) return std::nullopt;
    return decodeWithStb(bytes, kMaxPicturePixels);
}

}  // namespace common

/*
 * Builds the test pictures byte by byte: an in-memory red and blue RGB image, Windows bitmaps of
 * 24 and 8 bits, header-only and size-claiming bitmaps, PNG through stb_image_write, and a JPEG
 * copy with a rewritten frame size. Every bitmap form goes through bitmapHeaders, so their headers
 * differ only in size, depth, palette and pixel byte count. near compares a decoded pixel with a
 * colour.
 */
#include "picture_samples.h"

#include <cstdint>
#include <cstdlib>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

namespace picture_samples {
namespace {

// Little-endian, as bitmap headers store numbers: low byte first.
void put16(std::string& out, std::uint16_t value) {
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>(value >> 8);
}

void put32(std::string& out, std::uint32_t value) {
    put16(out, static_cast<std::uint16_t>(value & 0xFFFF));
    put16(out, static_cast<std::uint16_t>(value >> 16));
}

// File header and BITMAPINFOHEADER; the pixels follow the palette.
std::string bitmapHeaders(int width, int height, int bitsPerPixel, int paletteSize,
                          std::uint32_t pixelBytes) {
    // 14-byte file header plus 40-byte info header plus 4 bytes per palette entry; the pixels
    // start at that offset.
    std::uint32_t offset = 14 + 40 + 4 * paletteSize;
    std::string out = "BM";
    put32(out, offset + pixelBytes);
    put32(out, 0);
    put32(out, offset);
    put32(out, 40);
    put32(out, static_cast<std::uint32_t>(width));
    // A negative height, as bitmap24 writes for top-down rows, is kept as its two's complement bit
    // pattern.
    put32(out, static_cast<std::uint32_t>(height));
    put16(out, 1);
    put16(out, static_cast<std::uint16_t>(bitsPerPixel));
    put32(out, 0);  // no compression
    put32(out, pixelBytes);
    // Horizontal and vertical resolution fields.
    put32(out, 2835);
    put32(out, 2835);
    put32(out, static_cast<std::uint32_t>(paletteSize));
    put32(out, 0);
    return out;
}

}  // namespace

common::RgbImage redBlue(int width, int height) {
    common::RgbImage image{width, height, {}};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            bool left = x < width / 2;
            image.pixels.insert(image.pixels.end(), {static_cast<unsigned char>(left ? 255 : 0), 0,
                                                     static_cast<unsigned char>(left ? 0 : 255)});
        }
    }
    return image;
}

std::string bitmap24(const common::RgbImage& image, bool topDown) {
    // Rows are padded to a multiple of 4 bytes: width 13 gives 39 bytes, and (39 + 3) & ~3 = 40,
    // so each row gets one zero byte.
    int stride = (image.width * 3 + 3) & ~3;
    std::string out = bitmapHeaders(image.width, topDown ? -image.height : image.height, 24, 0,
                                    static_cast<std::uint32_t>(stride * image.height));
    for (int row = 0; row < image.height; ++row) {
        int y = topDown ? row : image.height - 1 - row;
        const unsigned char* pixel = &image.pixels[static_cast<size_t>(y) * image.width * 3];
        for (int x = 0; x < image.width; ++x, pixel += 3) {
            // Bitmaps store each pixel as blue, green, red.
            out += static_cast<char>(pixel[2]);
            out += static_cast<char>(pixel[1]);
            out += static_cast<char>(pixel[0]);
        }
        out.append(static_cast<size_t>(stride - image.width * 3), '\0');
    }
    return out;
}

std::string bitmap8RedBlue(int width, int height) {
    int stride = (width + 3) & ~3;
    std::string out =
        bitmapHeaders(width, height, 8, 2, static_cast<std::uint32_t>(stride * height));
    put32(out, 0x00FF0000);  // palette entries are B, G, R, 0: red
    put32(out, 0x000000FF);  // blue
    for (int y = 0; y < height; ++y) {
        // Palette index 0, red, fills the left half and index 1, blue, the right, matching
        // redBlue.
        for (int x = 0; x < width; ++x) out += static_cast<char>(x < width / 2 ? 0 : 1);
        out.append(static_cast<size_t>(stride - width), '\0');
    }
    return out;
}

std::string bitmapHeaderOnly(int width, int height) {
    return bitmapHeaders(width, height, 24, 0, 0);
}

std::string withJpegSize(std::string jpeg, int width, int height) {
    auto byte = [&](size_t i) { return static_cast<unsigned char>(jpeg[i]); };
    // Walks the segments after the 2-byte start marker; each one is 0xFF, a marker byte and a
    // big-endian length that counts itself but not the marker.
    for (size_t pos = 2; pos + 9 < jpeg.size() && byte(pos) == 0xFF;) {
        unsigned char marker = byte(pos + 1);
        // 0xC0 to 0xC2 are the baseline, extended and progressive frame headers; after the marker,
        // the length and a precision byte come the height and then the width, both big-endian.
        if (marker >= 0xC0 && marker <= 0xC2) {
            jpeg[pos + 5] = static_cast<char>(height >> 8);
            jpeg[pos + 6] = static_cast<char>(height & 0xFF);
            jpeg[pos + 7] = static_cast<char>(width >> 8);
            jpeg[pos + 8] = static_cast<char>(width & 0xFF);
            return jpeg;
        }
        pos += 2 + (byte(pos + 2) << 8 | byte(pos + 3));
    }
    std::abort();  // every JPEG of these tests has a frame header
}

std::string png(const common::RgbImage& image) {
    std::string out;
    stbi_write_png_to_func(
        [](void* context, void* data, int size) {
            static_cast<std::string*>(context)->append(static_cast<const char*>(data), size);
        },
        &out, image.width, image.height, 3, image.pixels.data(), image.width * 3);
    return out;
}

bool near(const common::RgbImage& image, int x, int y, int r, int g, int b) {
    // Pixels are row-major, three bytes each; 12 per channel is the allowed difference.
    const unsigned char* p = &image.pixels[(static_cast<size_t>(y) * image.width + x) * 3];
    return std::abs(p[0] - r) <= 12 && std::abs(p[1] - g) <= 12 && std::abs(p[2] - b) <= 12;
}

std::string bitmapClaiming(int width, int height, int bitsPerPixel, const std::string& pixels) {
    int palette = bitsPerPixel == 8 ? 256 : 0;
    // Computed in 64 bits so that width times depth cannot overflow before it is rounded up to 4
    // bytes.
    std::uint64_t stride = (static_cast<std::uint64_t>(width) * bitsPerPixel / 8 + 3) & ~std::uint64_t{3};
    std::string out = bitmapHeaders(width, height, bitsPerPixel, palette,
                                    static_cast<std::uint32_t>(stride * static_cast<std::uint64_t>(height)));
    // 256 zero palette entries for 8 bits, none for 24.
    out.append(4 * static_cast<std::size_t>(palette), '\0');
    return out + pixels;
}

}  // namespace picture_samples

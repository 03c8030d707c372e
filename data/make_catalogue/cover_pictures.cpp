/*
 * Draws a cover picture that depends only on a number and encodes it either as a JPEG, through
 * common::encodeJpeg, or as an uncompressed 24-bit bitmap built here. drawCover fills an RGB image
 * with three bytes per pixel, row by row. bitmapCover turns that image into a bottom-up, BGR,
 * row-padded bitmap, writing its header fields with putLittleEndian.
 */
#include "data/make_catalogue/cover_pictures.h"

#include <algorithm>
#include <cstdint>

#include "common/picture.h"

namespace catalogue {

namespace {

common::RgbImage drawCover(int number) {
    common::RgbImage image;
    image.width = kCoverWidth;
    image.height = kCoverHeight;
    image.pixels.resize(static_cast<size_t>(image.width * image.height * 3));
    // A base colour per number, lighter bands, a dark frame.
    auto base = [&](int shift) {
        // Each channel falls in 60..209. For number 3, 3*37 is 111, giving red 171, green 87
        // (111>>2 is 27) and blue 66 (111>>4 is 6).
        return static_cast<unsigned char>(60 + (number * 37 >> shift) % 150);
    };
    unsigned char r = base(0), g = base(2), b = base(4);
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            unsigned char* p = &image.pixels[static_cast<size_t>((y * image.width + x) * 3)];
            // The frame is 4 pixels wide. Elsewhere pixels lighten by y/4 toward the bottom, up to
            // 42; every fifth 12-row strip between rows 31 and 129, offset by number, is lightened
            // by 70 instead, and each channel is capped at 255.
            bool frame = x < 4 || y < 4 || x >= image.width - 4 || y >= image.height - 4;
            bool band = (y / 12 + number) % 5 == 0 && y > 30 && y < 130;
            int light = band ? 70 : y / 4;
            p[0] = frame ? 30 : static_cast<unsigned char>(std::min(255, r + light));
            p[1] = frame ? 30 : static_cast<unsigned char>(std::min(255, g + light));
            p[2] = frame ? 30 : static_cast<unsigned char>(std::min(255, b + light));
        }
    }
    return image;
}

// Appends the lowest byte first: 54 in 4 bytes gives the hex bytes 36 00 00 00.
void putLittleEndian(std::string& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

}  // namespace

std::string jpegCover(int number) {
    return common::encodeJpeg(drawCover(number), 80);
}

std::string bitmapCover(int number) {
    common::RgbImage image = drawCover(number);
    // Each row is padded to a multiple of 4 bytes. At 120 pixels a row is 360 bytes, already
    // aligned, so 170 rows make 61200 pixel bytes and a 61254-byte file.
    const std::uint32_t rowBytes = (static_cast<std::uint32_t>(image.width) * 3 + 3) & ~3u;
    const std::uint32_t pixelBytes = rowBytes * static_cast<std::uint32_t>(image.height);
    const std::uint32_t headerBytes = 14 + 40;
    std::string out;
    out.reserve(headerBytes + pixelBytes);
    // File header
    out += "BM";
    putLittleEndian(out, headerBytes + pixelBytes, 4);
    putLittleEndian(out, 0, 4);
    putLittleEndian(out, headerBytes, 4);
    // Info header (BITMAPINFOHEADER)
    putLittleEndian(out, 40, 4);
    putLittleEndian(out, static_cast<std::uint32_t>(image.width), 4);
    putLittleEndian(out, static_cast<std::uint32_t>(image.height), 4);  // bottom-up
    putLittleEndian(out, 1, 2);                                         // planes
    putLittleEndian(out, 24, 2);                                        // bits per pixel
    putLittleEndian(out, 0, 4);                                         // no compression
    putLittleEndian(out, pixelBytes, 4);
    putLittleEndian(out, 2835, 4);  // 72 dpi
    putLittleEndian(out, 2835, 4);
    putLittleEndian(out, 0, 4);
    putLittleEndian(out, 0, 4);
    // Rows are written from the bottom row up, to match the positive height in the header.
    for (int y = image.height - 1; y >= 0; --y) {
        for (int x = 0; x < image.width; ++x) {
            const unsigned char* p = &image.pixels[static_cast<size_t>((y * image.width + x) * 3)];
            out += static_cast<char>(p[2]);  // blue, green, red
            out += static_cast<char>(p[1]);
            out += static_cast<char>(p[0]);
        }
        out.append(rowBytes - static_cast<std::uint32_t>(image.width) * 3, '\0');
    }
    return out;
}

std::string brokenCover() {
    return "Kein Bild: diese Bytes sind weder JPEG noch Bitmap.";
}

}  // namespace catalogue

/*
 * Makes picture bytes for the cover tests. The JPEG comes from a generated RGB pattern encoded by
 * common::encodeJpeg. The bitmap is an uncompressed 24-bit one written byte by byte. Two more
 * pictures, one of each kind, have headers that claim sizes far larger than the data they hold.
 * The bitmap header is a 14-byte file part plus a 40-byte info part, so the pixels start at offset
 * 54.
 */
#include "tests/pages_details/test_pictures.h"

#include <cstdint>

#include "common/picture.h"

namespace pagetest {
namespace {

void putLittleEndian(std::string& out, std::uint32_t value, int bytes) {
    // Writes the given number of low-order bytes, lowest first.
    for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xff);
}

std::string bitmapHeader(std::int32_t width, std::int32_t height, std::uint32_t dataSize) {
    std::string bmp = "BM";
    // The file size is the 54 header bytes plus the pixel data.
    putLittleEndian(bmp, 54 + dataSize, 4);
    putLittleEndian(bmp, 0, 4);
    putLittleEndian(bmp, 54, 4);
    putLittleEndian(bmp, 40, 4);
    putLittleEndian(bmp, static_cast<std::uint32_t>(width), 4);
    putLittleEndian(bmp, static_cast<std::uint32_t>(height), 4);
    putLittleEndian(bmp, 1, 2);   // planes
    putLittleEndian(bmp, 24, 2);  // bits per pixel
    putLittleEndian(bmp, 0, 4);   // no compression
    putLittleEndian(bmp, dataSize, 4);
    putLittleEndian(bmp, 2835, 4);
    putLittleEndian(bmp, 2835, 4);
    putLittleEndian(bmp, 0, 4);
    putLittleEndian(bmp, 0, 4);
    return bmp;
}

}  // namespace

// Red runs from 40 to 239 along the pixels, while green and blue stay fixed. The image is encoded
// at quality 90.
std::string jpegPicture(int width, int height) {
    common::RgbImage image{width, height, {}};
    for (int i = 0; i < width * height; ++i) {
        image.pixels.push_back(static_cast<unsigned char>(40 + i % 200));
        image.pixels.push_back(120);
        image.pixels.push_back(200);
    }
    return common::encodeJpeg(image, 90);
}

std::string bitmapPicture(int width, int height) {
    // Each row is padded to a multiple of 4 bytes: width 17 needs 51 bytes and gets a stride of
    // 52.
    int stride = (width * 3 + 3) / 4 * 4;
    std::string bmp = bitmapHeader(width, height, static_cast<std::uint32_t>(stride * height));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            bmp += std::string{'\x20', '\x80', static_cast<char>(x * 7)};
        // Fills the row up to the stride, for example one zero byte for width 17.
        bmp.append(static_cast<size_t>(stride - width * 3), '\0');
    }
    return bmp;
}

std::string jpegClaimingHugeSize() {
    std::string jpeg = jpegPicture(8, 8);
    // Looks for the baseline frame marker. Without one, the picture is returned as it is.
    std::size_t frame = jpeg.find("\xFF\xC0");
    if (frame == std::string::npos) return jpeg;
    // After the marker, its 2-byte length and the 1-byte precision come the 2-byte height and the
    // 2-byte width. Setting all four bytes to 0xFF makes both sizes 65535.
    for (std::size_t i = frame + 5; i < frame + 9; ++i) jpeg[i] = '\xFF';
    return jpeg;
}

std::string bitmapClaimingHugeSize() {
    // Claims 60000 by 60000 pixels and a data size of 0, but only 64 bytes follow the header.
    return bitmapHeader(60000, 60000, 0) + std::string(64, '\x55');
}

}  // namespace pagetest

/*
 * Checks the JPEG, Windows bitmap and PNG decoders and the JPEG encoder against samples built by
 * picture_samples. Round trips keep size and colour, cut or padded files decode only while their
 * headers are whole, and oversized or malformed headers are refused. Random or damaged bytes give
 * no picture, or at least no crash. The red-left, blue-right samples let one check cover
 * orientation, colour and size together.
 */
#include <gtest/gtest.h>
#include <turbojpeg.h>

#include <random>

#include "common/errors.h"
#include "common/picture.h"
#include "picture_samples.h"

namespace {

using namespace picture_samples;

// Checks the size, a pixel buffer of three bytes per pixel, and the red and blue edges of the top
// and bottom rows; a failed ASSERT ends only this helper, not the calling test.
void expectRedBlue(const std::optional<common::RgbImage>& image, int width, int height) {
    ASSERT_TRUE(image);
    ASSERT_EQ(image->width, width);
    ASSERT_EQ(image->height, height);
    ASSERT_EQ(image->pixels.size(), static_cast<size_t>(width) * height * 3);
    for (int y : {0, height - 1}) {
        EXPECT_TRUE(near(*image, 0, y, 255, 0, 0)) << "left edge, row " << y;
        EXPECT_TRUE(near(*image, width - 1, y, 0, 0, 255)) << "right edge, row " << y;
    }
}

TEST(PictureDecodeTest, JpegRoundTrip) {
    std::string jpeg = common::encodeJpeg(redBlue(40, 30), 90);
    expectRedBlue(common::tryDecodeJpeg(jpeg), 40, 30);
    EXPECT_FALSE(common::tryDecodeBitmap(jpeg));
}

TEST(PictureDecodeTest, CmykJpegBecomesRgb) {
    // Print programs store inverted ink: 255 is no ink. Cyan ink alone on
    // the left, no ink on the right.
    const int width = 16, height = 8;
    std::vector<unsigned char> cmyk;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Four bytes per pixel, C, M, Y, K: the left eight columns have cyan 0, which in this
            // inverted form means full ink.
            cmyk.insert(cmyk.end(), {static_cast<unsigned char>(x < 8 ? 0 : 255), 255, 255, 255});
        }
    }
    tjhandle handle = tjInitCompress();
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // Pitch 0 lets TurboJPEG take each row as width times four bytes; the buffer it allocates is
    // freed with tjFree below.
    ASSERT_EQ(tjCompress2(handle, cmyk.data(), width, 0, height, TJPF_CMYK, &buffer, &size,
                          TJSAMP_444, 95, 0),
              0);
    std::string jpeg(reinterpret_cast<char*>(buffer), size);
    tjFree(buffer);
    tjDestroy(handle);

    auto image = common::tryDecodeJpeg(jpeg);
    ASSERT_TRUE(image);
    EXPECT_TRUE(near(*image, 0, 0, 0, 255, 255));
    EXPECT_TRUE(near(*image, width - 1, height - 1, 255, 255, 255));
}

TEST(PictureDecodeTest, DamagedJpegDecodesWhileItsHeadersAreWhole) {
    std::string jpeg = common::encodeJpeg(redBlue(64, 64), 90);
    size_t scanStart = jpeg.find("\xFF\xDA");
    ASSERT_NE(scanStart, std::string::npos);
    // Cut halfway between the start-of-scan marker and the end, the JPEG still decodes at full
    // width with a red top left; cuts at or before that marker leave the headers incomplete and
    // must fail.
    auto cutInData = common::tryDecodeJpeg(jpeg.substr(0, (scanStart + jpeg.size()) / 2));
    ASSERT_TRUE(cutInData);
    EXPECT_EQ(cutInData->width, 64);
    EXPECT_TRUE(near(*cutInData, 0, 0, 255, 0, 0));
    for (size_t length : {size_t{2}, size_t{4}, size_t{20}, scanStart}) {
        EXPECT_FALSE(common::tryDecodeJpeg(jpeg.substr(0, length))) << length;
    }

    // Three zero bytes inserted right after the start marker must be skipped over.
    std::string strayBytes = jpeg.substr(0, 2) + std::string(3, '\0') + jpeg.substr(2);
    auto decoded = common::tryDecodeJpeg(strayBytes);
    ASSERT_TRUE(decoded);
    EXPECT_TRUE(near(*decoded, 63, 63, 0, 0, 255));
}

TEST(PictureDecodeTest, BitmapsOfTheUsualKinds) {
    common::RgbImage image = redBlue(13, 7);  // 13 pixels: rows need padding
    expectRedBlue(common::tryDecodeBitmap(bitmap24(image)), 13, 7);
    expectRedBlue(common::tryDecodeBitmap(bitmap24(image, true)), 13, 7);
    expectRedBlue(common::tryDecodeBitmap(bitmap8RedBlue(13, 7)), 13, 7);
    EXPECT_FALSE(common::tryDecodeJpeg(bitmap24(image)));
    EXPECT_FALSE(common::tryDecodeBitmap(png(image)));
    expectRedBlue(common::tryDecodePng(png(image)), 13, 7);
}

TEST(PictureDecodeTest, OversizedPicturesAreRefusedBeforeDecoding) {
    std::string jpeg = common::encodeJpeg(redBlue(16, 16), 90);
    struct Size {
        int width, height;
    };
    // 16384 by 16384 is refused while the cover test accepts 2000 by 2000, and 16385 on either
    // side is refused even when the other side is 1; each size is tried as JPEG, bottom-up bitmap
    // and top-down bitmap with a negative height.
    for (auto [width, height] : {Size{65000, 65000}, Size{16384, 16384}, Size{16385, 1},
                                 Size{1, 16385}, Size{8000, 6000}}) {
        EXPECT_FALSE(common::tryDecodeJpeg(withJpegSize(jpeg, width, height)))
            << width << "x" << height;
        EXPECT_FALSE(common::tryDecodeBitmap(bitmapHeaderOnly(width, height)))
            << width << "x" << height;
        EXPECT_FALSE(common::tryDecodeBitmap(bitmapHeaderOnly(width, -height)))
            << width << "x-" << height;
    }
    EXPECT_FALSE(common::tryDecodeBitmap(bitmapHeaderOnly(0, 10)));
    EXPECT_FALSE(common::tryDecodeBitmap(bitmapHeaderOnly(10, 0)));
    EXPECT_FALSE(common::tryDecodeBitmap(bitmapHeaderOnly(-10, 10)));
    // A height of INT32_MIN has no positive counterpart in 32 bits.
    EXPECT_FALSE(common::tryDecodeBitmap(bitmapHeaderOnly(10, INT32_MIN)));

    // A valid JPEG followed by kMaxPictureBytes zeros exceeds the byte limit as a whole.
    std::string huge = jpeg + std::string(common::kMaxPictureBytes, '\0');
    EXPECT_FALSE(common::tryDecodeJpeg(huge));
}

// A chunk claiming more bytes than follow it is refused before stb_image
// would allocate what it claims (the fuzz corpus replays one claiming 1.9 GB
// under the fuzzer's allocation limit).
TEST(PictureDecodeTest, PngChunksClaimingMoreThanTheyHoldAreRefused) {
    std::string whole = png(redBlue(8, 8));
    ASSERT_TRUE(common::tryDecodePng(whole));
    EXPECT_TRUE(common::tryDecodePng(whole + "trailing bytes after the end"));

    // 8-byte signature plus the 25-byte IHDR chunk; after it comes a chunk header whose length
    // field claims far more than the five bytes that follow.
    std::string claiming = whole.substr(0, 33);  // signature and header chunk
    claiming += std::string("\x70\x60\x00\x00IDAT", 8) + "short";
    EXPECT_FALSE(common::tryDecodePng(claiming));
    // Cutting the last 20 bytes removes the 12-byte IEND chunk and part of the image data.
    EXPECT_FALSE(common::tryDecodePng(whole.substr(0, whole.size() - 20)));
}

TEST(PictureDecodeTest, ArbitraryBytesAreNoPicture) {
    // A fixed seed makes the noise the same on every run.
    std::mt19937 random(20240324);
    std::string jpeg = common::encodeJpeg(redBlue(32, 32), 90);
    std::string bitmap = bitmap24(redBlue(32, 32));
    for (int round = 0; round < 200; ++round) {
        std::string noise(1 + random() % 2000, '\0');
        for (char& c : noise) c = static_cast<char>(random());
        EXPECT_FALSE(common::tryDecodeJpeg(noise));
        EXPECT_FALSE(common::tryDecodeBitmap(noise));
        EXPECT_FALSE(common::tryDecodePng(noise));
        // Damaged pictures must not crash; whether they decode does not matter.
        std::string damaged = round % 2 ? jpeg : bitmap;
        // The first four bytes stay, so each damaged copy still starts with its format's signature
        // bytes.
        for (int i = 0; i < 8; ++i) damaged[4 + random() % (damaged.size() - 4)] = char(random());
        common::tryDecodeJpeg(damaged);
        common::tryDecodeBitmap(damaged);
    }
    EXPECT_FALSE(common::tryDecodeJpeg(""));
    EXPECT_FALSE(common::tryDecodeBitmap(""));
    EXPECT_FALSE(common::tryDecodeBitmap("BM"));
}

TEST(PictureDecodeTest, EncodingAnEmptyImageFails) {
    EXPECT_THROW(common::encodeJpeg(common::RgbImage{}, 90), common::Error);
    // Ten bytes where 4 × 4 × 3 = 48 are needed.
    common::RgbImage shortPixels{4, 4, std::vector<unsigned char>(10)};
    EXPECT_THROW(common::encodeJpeg(shortPixels, 90), common::Error);
}

}  // namespace

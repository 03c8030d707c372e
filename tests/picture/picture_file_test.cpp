/*
 * Checks loading a picture file into JPEG bytes and fitting a stored cover into a shown size. The
 * fixture gives each test process its own temporary folder, named after the process id and removed
 * with all its contents when the fixture is destroyed. write puts bytes into that folder, and
 * loadError turns the FileError a load raises into its message.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "common/errors.h"
#include "common/picture.h"
#include "picture_samples.h"

namespace {

namespace fs = std::filesystem;
using namespace picture_samples;

class PictureFileTest : public testing::Test {
  protected:
    PictureFileTest()
        : folder_(fs::temp_directory_path() / ("picture_file_test_" + std::to_string(getpid()))) {
        fs::create_directories(folder_);
    }
    ~PictureFileTest() override { fs::remove_all(folder_); }

    fs::path write(const std::string& name, const std::string& bytes) {
        fs::path path = folder_ / name;
        // The temporary stream is closed, and its bytes flushed, before the path is returned.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    // The message of the FileError that loading the file raises.
    static std::string loadError(const fs::path& path) {
        try {
            common::loadPictureFile(path);
        } catch (const common::FileError& error) {
            return error.what();
        }
        return "no error";
    }

    fs::path folder_;
};

TEST_F(PictureFileTest, LogoOfEveryKnownKindComesAsJpeg) {
    common::RgbImage image = redBlue(30, 20);
    // The file without an extension still loads as a bitmap, so the kind comes from the bytes at
    // least when the name has none; each result is decoded again to check the size and the red and
    // blue corners.
    for (auto [name, bytes] :
         {std::pair{"logo.jpg", common::encodeJpeg(image, 75)},
          std::pair{"logo.bmp", bitmap24(image)}, std::pair{"logo.png", png(image)},
          std::pair{"logo-without-extension", bitmap24(image)}}) {
        std::string jpeg = common::loadPictureFile(write(name, bytes));
        auto decoded = common::tryDecodeJpeg(jpeg);
        ASSERT_TRUE(decoded) << name;
        EXPECT_EQ(decoded->width, 30) << name;
        EXPECT_EQ(decoded->height, 20) << name;
        EXPECT_TRUE(near(*decoded, 0, 0, 255, 0, 0)) << name;
        EXPECT_TRUE(near(*decoded, 29, 19, 0, 0, 255)) << name;
    }
}

TEST_F(PictureFileTest, UnusableFilesRaiseAFileErrorNamingThem) {
    fs::path missing = folder_ / "fehlt.jpg";
    EXPECT_EQ(loadError(missing), "Datei nicht gefunden: " + missing.string());
    EXPECT_EQ(loadError(folder_), "Datei kann nicht gelesen werden: " + folder_.string());
    fs::path text = write("logo.jpg", "kein Bild");
    EXPECT_EQ(loadError(text), "Die Datei enthält kein bekanntes Bild: " + text.string());
    fs::path empty = write("leer.bmp", "");
    EXPECT_EQ(loadError(empty), "Die Datei enthält kein bekanntes Bild: " + empty.string());

    fs::path huge = folder_ / "riesig.bmp";
    std::ofstream(huge, std::ios::binary) << bitmap24(redBlue(4, 4));
    // The file starts with a valid bitmap but is one byte over kMaxPictureBytes, and the error is
    // about the size, not the content.
    fs::resize_file(huge, common::kMaxPictureBytes + 1);  // sparse: costs no disk
    EXPECT_EQ(loadError(huge), "Die Bilddatei ist zu groß: " + huge.string());
}

TEST(CoverPictureTest, JpegOrBitmapFittedIntoTheShownSizeAsJpeg) {
    struct Case {
        const char* name;
        std::string bytes;
        int width, height;  // as sent; 0: no picture
    };
    // Unlike loadPictureFile, this accepts only JPEG and bitmap: a PNG gives no picture, as do
    // GIF, empty and header-less bytes; 2000 × 2000 passes while 2000 × 2001 is refused.
    const Case cases[] = {
        {"small JPEG", common::encodeJpeg(redBlue(24, 32), 80), 24, 32},
        {"small bitmap", bitmap24(redBlue(24, 32)), 24, 32},
        {"wide JPEG", common::encodeJpeg(redBlue(1700, 600), 80), 340, 120},
        {"tall bitmap", bitmap24(redBlue(200, 1000)), 96, 480},
        {"JPEG at the pixel budget", common::encodeJpeg(redBlue(2000, 2000), 50), 340, 340},
        {"JPEG beyond the budget", withJpegSize(common::encodeJpeg(redBlue(8, 8), 80), 2000, 2001),
         0, 0},
        {"bitmap beyond the budget", bitmapHeaderOnly(16384, 2441), 0, 0},
        {"empty", "", 0, 0},
        {"GIF", "GIF89a", 0, 0},
        {"PNG", png(redBlue(4, 4)), 0, 0},
        {"JPEG without its headers", common::encodeJpeg(redBlue(24, 32), 80).substr(0, 20), 0, 0},
    };
    // The box is 340 by 480 and proportions are kept: 1700 × 600 scales by 340/1700 = 0.2 to 340 ×
    // 120, 200 × 1000 by 480/1000 = 0.48 to 96 × 480, 2000 × 2000 by the smaller factor 0.17 to
    // 340 × 340, and 24 × 32 already fits and stays as it is.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<std::string> sent = common::coverPictureAsJpeg(c.bytes, 340, 480);
        ASSERT_EQ(sent.has_value(), c.width > 0);
        if (!sent) continue;
        std::optional<common::RgbImage> decoded = common::tryDecodeJpeg(*sent);
        ASSERT_TRUE(decoded);
        EXPECT_EQ(decoded->width, c.width);
        EXPECT_EQ(decoded->height, c.height);
        // Red at the left top, blue at the right bottom, whatever the scale.
        EXPECT_TRUE(near(*decoded, 0, 0, 255, 0, 0));
        EXPECT_TRUE(near(*decoded, c.width - 1, c.height - 1, 0, 0, 255));
    }
}

}  // namespace

// Time and peak memory of making one cover for the browser (decode, scale
// to 340 × 480, encode as JPEG of quality 90) for the worst pictures a
// cover can be at the pixel budget (common::kMaxCoverPixels) and beyond:
// noise JPEGs (baseline and progressive), 24- and 8-bit bitmaps, and small
// files whose headers claim a large size.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "common/picture.h"
#include "tests/picture/picture_samples.h"

namespace {

common::RgbImage noise(int width, int height) {
    common::RgbImage image{width, height, {}};
    image.pixels.resize(static_cast<size_t>(width) * height * 3);
    std::mt19937 random(7);
    for (auto& p : image.pixels) p = static_cast<unsigned char>(random());
    return image;
}

// A bitmap of bits per pixel 24 or 8 with noise for pixels; withPixels
// false leaves only the headers, as a crafted file would.
std::string bitmap(int width, int height, int bits, bool withPixels) {
    std::string pixels;
    if (withPixels) {
        size_t row = (static_cast<size_t>(width) * bits / 8 + 3) & ~size_t{3};
        std::mt19937 random(7);
        pixels.resize(row * static_cast<size_t>(height));
        for (char& c : pixels) c = static_cast<char>(random());
    }
    return picture_samples::bitmapClaiming(width, height, bits, pixels);
}

long peakKb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

void measure(const char* name, const std::string& bytes) {
    long before = peakKb();
    double best = 1e9;
    bool made = false;
    for (int round = 0; round < 3; ++round) {
        auto start = std::chrono::steady_clock::now();
        made = common::coverPictureAsJpeg(bytes, 340, 480).has_value();
        double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count();
        if (ms < best) best = ms;
    }
    std::printf("| %-44s | %9zu | %-8s | %7.1f | %8ld |\n", name, bytes.size(),
                made ? "JPEG" : "refused", best, (peakKb() - before) / 1024);
}

}  // namespace

int main() {
    const long long budget = common::kMaxCoverPixels;
    std::printf("pixel budget %lld\n\n", budget);
    std::printf("| %-44s | %9s | %-8s | %7s | %8s |\n", "cover", "bytes", "result", "ms", "+peak MB");
    std::printf("|%s|%s|%s|%s|%s|\n", std::string(46, '-').c_str(), std::string(11, '-').c_str(),
                std::string(10, '-').c_str(), std::string(9, '-').c_str(),
                std::string(10, '-').c_str());
    std::string small = common::encodeJpeg(noise(16, 16), 90);
    auto claiming = [&small](int w, int h) {
        std::string s = small;
        for (size_t i = 0; i + 8 < s.size(); ++i)
            if (static_cast<unsigned char>(s[i]) == 0xFF &&
                (static_cast<unsigned char>(s[i + 1]) & 0xFE) == 0xC0) {
                s[i + 5] = static_cast<char>(h >> 8);
                s[i + 6] = static_cast<char>(h);
                s[i + 7] = static_cast<char>(w >> 8);
                s[i + 8] = static_cast<char>(w);
                break;
            }
        return s;
    };
    measure("JPEG header claiming 2000 x 2000", claiming(2000, 2000));
    measure("JPEG header claiming 8000 x 5000", claiming(8000, 5000));
    measure("bitmap header claiming 16384 x 2441", bitmap(16384, 2441, 24, false));
    measure("noise JPEG 340 x 480", common::encodeJpeg(noise(340, 480), 90));
    measure("noise JPEG 2000 x 2000 (4 MP)", common::encodeJpeg(noise(2000, 2000), 95));
    measure("noise JPEG 4000 x 3000 (12 MP)", common::encodeJpeg(noise(4000, 3000), 95));
    measure("noise bitmap 2000 x 2000 (24 bit, 12 MB)", bitmap(2000, 2000, 24, true));
    measure("noise bitmap 2000 x 2000 (8 bit, 4 MB)", bitmap(2000, 2000, 8, true));
    measure("noise bitmap 4000 x 3000 (8 bit, 12 MB)", bitmap(4000, 3000, 8, true));
    measure("bitmap header claiming 2000 x 2000 (8 bit)", bitmap(2000, 2000, 8, false));
    return 0;
}

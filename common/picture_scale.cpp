// Making a decoded picture smaller for the size the page shows it at.
#include <algorithm>

#include "common/picture.h"

namespace common {

PictureSize fittedSize(int width, int height, int maxWidth, int maxHeight) {
    // A picture is never enlarged: one that already fits keeps its size.
    if (width <= maxWidth && height <= maxHeight) return {width, height};
    // The side that must shrink most decides.
    if (static_cast<long long>(width) * maxHeight >= static_cast<long long>(height) * maxWidth) {
        auto h = static_cast<int>(static_cast<long long>(height) * maxWidth / width);
        // A very wide picture could round its height to 0: 10000×1 into 100×100 gives h = 0, which
        // becomes 1.
        return {maxWidth, std::max(1, h)};
    }
    auto w = static_cast<int>(static_cast<long long>(width) * maxHeight / height);
    return {std::max(1, w), maxHeight};
}

// Every pixel of the result is the mean of the source pixels it covers.
RgbImage scaledToFit(RgbImage image, int maxWidth, int maxHeight) {
    PictureSize size = fittedSize(image.width, image.height, maxWidth, maxHeight);
    // When nothing shrinks, the moved-in image is returned as it is.
    if (size.width == image.width && size.height == image.height) return image;
    RgbImage result;
    result.width = size.width;
    result.height = size.height;
    result.pixels.resize(static_cast<size_t>(size.width) * size.height * 3);
    // Source columns of each result column, found once.
    std::vector<int> columnStart(static_cast<size_t>(size.width) + 1);
    for (int x = 0; x <= size.width; ++x)
        columnStart[static_cast<size_t>(x)] =
            static_cast<int>(static_cast<long long>(x) * image.width / size.width);
    // Each result row accumulates its per-column channel sums here, and the sums are reset for
    // every row.
    std::vector<unsigned> sums(static_cast<size_t>(size.width) * 3);
    for (int y = 0; y < size.height; ++y) {
        int top = static_cast<int>(static_cast<long long>(y) * image.height / size.height);
        int bottom = static_cast<int>(static_cast<long long>(y + 1) * image.height / size.height);
        // The block always has at least one source row, so count below is never zero.
        bottom = std::max(bottom, top + 1);
        std::fill(sums.begin(), sums.end(), 0u);
        for (int sy = top; sy < bottom; ++sy) {
            const unsigned char* row = &image.pixels[static_cast<size_t>(sy) * image.width * 3];
            for (int x = 0; x < size.width; ++x) {
                int left = columnStart[static_cast<size_t>(x)];
                int right = std::max(columnStart[static_cast<size_t>(x) + 1], left + 1);
                for (int sx = left; sx < right; ++sx)
                    for (int c = 0; c < 3; ++c)
                        sums[static_cast<size_t>(x) * 3 + c] +=
                            row[static_cast<size_t>(sx) * 3 + c];
            }
        }
        for (int x = 0; x < size.width; ++x) {
            int left = columnStart[static_cast<size_t>(x)];
            int right = std::max(columnStart[static_cast<size_t>(x) + 1], left + 1);
            // count is the block's area, and adding count/2 rounds to the nearest value: a sum of
            // 5 over 2 pixels gives 3.
            unsigned count = static_cast<unsigned>((right - left) * (bottom - top));
            for (int c = 0; c < 3; ++c)
                result.pixels[(static_cast<size_t>(y) * size.width + x) * 3 + c] =
                    static_cast<unsigned char>((sums[static_cast<size_t>(x) * 3 + c] + count / 2) /
                                               count);
        }
    }
    return result;
}

}  // namespace common

// Cover pictures come from the database as they were stored: any bytes
// must decode into a picture within the size limits or into nothing.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "common/picture.h"

namespace {

void checkImage(const std::optional<common::RgbImage>& image) {
    if (!image) return;
    if (!common::pictureSizeAllowed(image->width, image->height)) std::abort();
    if (image->pixels.size() != static_cast<std::size_t>(image->width) * image->height * 3)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    checkImage(common::tryDecodeJpeg(bytes));
    checkImage(common::tryDecodeBitmap(bytes));
    checkImage(common::tryDecodePng(bytes));
    if (std::optional<std::string> jpeg = common::coverPictureAsJpeg(bytes, 340, 480))
        if (jpeg->empty()) std::abort();
    return 0;
}

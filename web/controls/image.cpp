/*
 * Holds picture bytes in memory behind a shared pointer and hands them out as the control's
 * picture.
 */
#include "web/controls/image.h"

namespace web {

Image::Image(Container& parent, std::string name) : PictureControl(parent, std::move(name)) {}

void Image::setPicture(std::string bytes, std::string contentType) {
    // An empty content type is taken from the bytes' signature, and each call makes a new shared
    // buffer.
    contentType_ = contentType.empty() ? pictureContentType(bytes) : std::move(contentType);
    picture_ = std::make_shared<const std::string>(std::move(bytes));
}

std::optional<Picture> Image::picture() const {
    if (!picture_) return std::nullopt;
    return Picture{picture_, contentType_};
}

}  // namespace web

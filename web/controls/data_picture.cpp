/*
 * Reads picture bytes from a bound field of the current record and works out their content type
 * from the bytes on every call.
 */
#include "web/controls/data_picture.h"

#include "web/controls/field_source.h"

namespace web {

DataPicture::DataPicture(Container& parent, std::string name)
    : PictureControl(parent, std::move(name)) {}

void DataPicture::bind(FieldSource& source, std::string field) {
    source_ = &source;
    field_ = std::move(field);
}

std::optional<Picture> DataPicture::picture() const {
    // An unbound control, or empty bytes from a null field or no row, gives no picture, so the
    // base draws a div.
    if (!source_) return std::nullopt;
    std::string bytes = source_->fieldBytes(field_);
    if (bytes.empty()) return std::nullopt;
    std::string type = pictureContentType(bytes);
    return Picture{std::make_shared<const std::string>(std::move(bytes)), std::move(type)};
}

}  // namespace web

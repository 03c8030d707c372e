#pragma once

#include <memory>
#include <string>

#include "web/controls/picture_control.h"

namespace web {

// A picture the page holds in memory (the logo, a cover picture).
class Image : public PictureControl {
  public:
    Image(Container& parent, std::string name);

    // The content type is taken from the bytes when none is given.
    void setPicture(std::string bytes, std::string contentType = {});
    void clearPicture() { picture_.reset(); }
    bool hasPicture() const { return picture_ != nullptr; }

    // The picture keeps its own size: no width or height is written into
    // the page.
    void setAutoSize(bool autoSize) { autoSize_ = autoSize; }

    std::optional<Picture> picture() const override;

  protected:
    bool writesSize() const override { return !autoSize_; }

  private:
    std::shared_ptr<const std::string> picture_;
    std::string contentType_;
    bool autoSize_ = false;
};

}  // namespace web

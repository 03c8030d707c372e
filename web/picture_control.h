#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "web/control.h"

namespace web {

// A picture as the browser fetches it.
struct Picture {
    std::shared_ptr<const std::string> bytes;
    std::string contentType;
};

// The content type of picture bytes by their signature (JPEG, PNG, GIF,
// Windows bitmap); "application/octet-stream" for anything else.
std::string pictureContentType(std::string_view bytes);

// Base of the controls that show a picture. The page refers to the picture
// by the session's own address /img/<page>/<control>?v=<content hash>, so a
// browser caches it until it changes and no other session can fetch it.
class PictureControl : public Control {
  public:
    using Control::Control;

    // What the control shows now; none when it shows no picture.
    virtual std::optional<Picture> picture() const = 0;

    // Draws a frame of this width around the picture.
    void setBorder(int width) { border_ = width; }
    void setAltText(std::string text) { altText_ = std::move(text); }

  protected:
    std::string elementTag() const override;
    void fill(HtmlElement& element) override;

  private:
    int border_ = 0;
    std::string altText_;
};

}  // namespace web

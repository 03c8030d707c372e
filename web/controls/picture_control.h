#pragma once

#include <string>
#include <string_view>

#include "web/page/control.h"
#include "web/page/picture_source.h"

namespace web {

// The content type of picture bytes by their signature (JPEG, PNG, GIF,
// Windows bitmap); "application/octet-stream" for anything else.
std::string pictureContentType(std::string_view bytes);

// Base of the controls that show a picture. The page refers to the picture
// by the session's own address /img/<page>/<control>?v=<content hash>, so a
// browser caches it until it changes and no other session can fetch it.
class PictureControl : public Control, public PictureSource {
  public:
    using Control::Control;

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

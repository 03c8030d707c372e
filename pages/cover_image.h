#pragma once

#include <functional>
#include <string>

#include "web/controls/picture_control.h"

namespace pages {

// The details page's cover picture. The page keeps only the cover's key;
// the JPEG lives in the cover cache, shared by all sessions, so a session
// holds no picture bytes. Should the cache have let the cover go before the
// browser fetches it, the page reads it again (setReload).
class CoverImage : public web::PictureControl {
  public:
    CoverImage(web::Container& parent, std::string name);

    void setCover(std::string key) { key_ = std::move(key); }
    void clearPicture() { key_.clear(); }
    bool hasPicture() const { return !key_.empty(); }
    void setReload(std::function<void()> reload) { reload_ = std::move(reload); }

    std::optional<web::Picture> picture() const override;

  private:
    std::string key_;
    std::function<void()> reload_;
};

}  // namespace pages

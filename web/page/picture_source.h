#pragma once

#include <memory>
#include <optional>
#include <string>

namespace web {

// A picture as the browser fetches it.
struct Picture {
    std::shared_ptr<const std::string> bytes;
    std::string contentType;
};

// A control that shows a picture. The session's address
// /img/<page>/<control> serves what picture() gives now.
class PictureSource {
  public:
    virtual ~PictureSource() = default;

    // What the control shows now; none when it shows no picture.
    virtual std::optional<Picture> picture() const = 0;
};

}  // namespace web

/*
 * Hands the browser the cover JPEG that the shared cover cache holds under the kept key. An empty
 * key gives no picture.
 */
#include "pages/cover_image.h"

#include "public_pages/cover_cache.h"

namespace pages {

CoverImage::CoverImage(web::Container& parent, std::string name)
    : web::PictureControl(parent, std::move(name)) {}

std::optional<web::Picture> CoverImage::picture() const {
    if (key_.empty()) return std::nullopt;
    bool known = false;
    public_pages::CoverCache::Picture jpeg = public_pages::coverCache().find(key_, &known);
    // If the cache does not know the key, the page's reload runs once. The reload may clear the
    // key, so the key is checked again before the second lookup.
    if (!known && reload_) {
        reload_();
        if (!key_.empty()) jpeg = public_pages::coverCache().find(key_);
    }
    if (!jpeg) return std::nullopt;
    return web::Picture{std::move(jpeg), "image/jpeg"};
}

}  // namespace pages

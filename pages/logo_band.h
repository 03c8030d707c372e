#pragma once

namespace web {
class Form;
class Image;
class Region;
}  // namespace web

namespace pages {

// The band at the top of a page: a gainsboro region 145 pixels high with
// the logo at its left, in a region 132 pixels wide.
struct LogoBand {
    web::Region* IWRegion1;
    web::Region* IWRegion6;
    web::Image* IWImage1;
};
LogoBand addLogoBand(web::Form& page);

// Puts the logo file named by the settings into the image, as JPEG.
// Throws common::FileError when the file cannot be read as a picture.
void loadLogo(web::Image& image);

}  // namespace pages

#pragma once

#include <string>

#include "db/query.h"
#include "pages/query_field_source.h"
#include "pages/reader_names.h"
#include "web/page/form.h"

namespace web {
class Button;
class DataEdit;
class DataMemo;
class Image;
class Label;
class Link;
class Rectangle;
class Region;
}  // namespace web

namespace pages {

class CoverImage;

// The details page of one title: everything the catalogue holds about the
// session's current title (BookID), read afresh at every rendering, with its
// cover picture and its web link. "zurück" leads back to the page beneath.
class TfrmBookdata : public web::Form {
  public:
    explicit TfrmBookdata(web::Session& session);

    void IWAppFormCreate();
    void IWAppFormRender();
    void DSBookDataDataChange();
    void IWButton1Click();

    web::Region* IWRegion1 = nullptr;
    web::Region* IWRegion6 = nullptr;
    web::Image* IWImage1 = nullptr;
    web::Region* IWRegion2 = nullptr;
    web::Button* IWButton1 = nullptr;
    web::Region* IWRegion3 = nullptr;
    web::Label* lblFT1 = nullptr;
    web::Label* lblFT2 = nullptr;
    web::Label* lblFT3 = nullptr;
    web::Label* IWLabel10 = nullptr;
    web::Link* IWLink1 = nullptr;
    web::DataMemo* dbMemoReview = nullptr;
    web::Rectangle* IWRectangle2 = nullptr;
    CoverImage* IWImage2 = nullptr;
    web::Rectangle* IWRectangle1 = nullptr;
    web::Label* lblReader = nullptr;
    web::DataEdit* IWDBEdit12 = nullptr;
    web::DataEdit* IWDBEdit13 = nullptr;

    db::Query qryBookData{"qryBookData"};
    db::Query qryImage{"qryImage"};
    QueryFieldSource DSBookData{qryBookData};
    // What the displays show: the borrower's name kept private.
    PrivateReaderFields shownBookData{DSBookData, session()};

  private:
    void createControls();
    // A line in the controller's debug log.
    void DebugLog(const std::string& text);
    // A label and the read-only display of a column beside it.
    web::Label* addField(const char* label, const char* caption, int labelTop, const char* display,
                         const char* column, int top, int height = 21);
    // The cover picture of the current title, when it has one, from the
    // cover cache (made from the images table's bytes when it has none).
    void loadCoverPicture();
};

}  // namespace pages

#pragma once

#include "web/form.h"

namespace web {
class Button;
}

namespace pages {

// The details page of one title: everything the catalogue holds about the
// title the visitor picked, with its cover picture.
class TfrmBookdata : public web::Form {
  public:
    explicit TfrmBookdata(web::Session& session);

    void btnBackClick();

  private:
    web::Button* btnBack = nullptr;
};

}  // namespace pages

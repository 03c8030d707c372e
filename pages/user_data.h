#pragma once

#include "web/form.h"

namespace web {
class Button;
}

namespace pages {

// The reader data page: the logged-in reader's own record, with a new
// password to set.
class TfrmUserdata : public web::Form {
  public:
    explicit TfrmUserdata(web::Session& session);

    void btnBackClick();

  private:
    web::Button* btnBack = nullptr;
};

}  // namespace pages

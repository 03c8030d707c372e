#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/errors.h"

namespace web {

// The text without blanks and tabs around it.
std::string_view trimmed(std::string_view text);

// The non-empty items of a comma-separated list (a header value, a
// setting), trimmed.
std::vector<std::string_view> listItems(std::string_view text);

// An item of a list setting that is not what the list holds. The message
// names it in plain words; the product words it for its own visitors from
// item().
class WrongListItem : public common::ConvertError {
  public:
    WrongListItem(std::string_view item, std::string_view expected)
        : ConvertError("'" + std::string(item) + "' is not " + std::string(expected)),
          item_(item) {}
    const std::string& item() const { return item_; }

  private:
    std::string item_;
};

}  // namespace web

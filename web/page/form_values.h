#pragma once

#include <map>
#include <string>
#include <string_view>

#include "common/errors.h"

namespace web {

// A request the framework cannot understand; answered with 400.
class BadRequest : public common::Error {
  public:
    using common::Error::Error;
    const char* className() const noexcept override { return "EBadRequest"; }
};

// The fields of a posted form (application/x-www-form-urlencoded) or of a
// query string. A name given twice keeps its last value.
class FormValues {
  public:
    // Throws BadRequest for broken percent escapes and for text that is not
    // UTF-8.
    static FormValues parse(std::string_view encoded);

    const std::string* find(std::string_view name) const;
    std::string get(std::string_view name) const;
    // The field as a whole number; fallback when missing or not a number.
    int getInt(std::string_view name, int fallback) const;
    const std::map<std::string, std::string, std::less<>>& all() const { return values_; }

  private:
    std::map<std::string, std::string, std::less<>> values_;
};

}  // namespace web

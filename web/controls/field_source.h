#pragma once

#include <string>
#include <string_view>

namespace web {

// The current record that data controls show and edit, by field name. The
// data layer implements it over a query's current row.
class FieldSource {
  public:
    virtual ~FieldSource() = default;

    // The field's display text in the current row; empty when there is none.
    virtual std::string fieldText(std::string_view field) = 0;
    // Writes text the visitor typed into the field; an empty text makes the
    // field null.
    virtual void setFieldText(std::string_view field, const std::string& text) = 0;
    // The field's raw bytes (a picture); empty when null or no row.
    virtual std::string fieldBytes(std::string_view field) = 0;
};

}  // namespace web

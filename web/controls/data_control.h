#pragma once

#include <string>

#include "web/page/control.h"

namespace web {

class FieldSource;

// A control that shows one field of a field source's current record and,
// unless it is read-only, writes what the visitor typed back into it.
class DataControl : public Control {
  public:
    using Control::Control;

    void bind(FieldSource& source, std::string field);
    FieldSource* source() const { return source_; }
    const std::string& field() const { return field_; }
    // A read-only control is drawn as plain text.
    void setReadOnly(bool readOnly) { readOnly_ = readOnly; }
    bool readOnly() const { return readOnly_; }

  protected:
    // The field's display text; empty when unbound.
    std::string fieldText() const;
    void writeField(const std::string& text);

  private:
    FieldSource* source_ = nullptr;
    std::string field_;
    bool readOnly_ = false;
};

}  // namespace web

/*
 * Holds a non-owning pointer to the bound FieldSource and the field's name. Reads give empty text
 * when unbound, and writes are dropped when unbound or read-only.
 */
#include "web/controls/data_control.h"

#include "web/controls/field_source.h"

namespace web {

void DataControl::bind(FieldSource& source, std::string field) {
    source_ = &source;
    field_ = std::move(field);
}

std::string DataControl::fieldText() const {
    return source_ ? source_->fieldText(field_) : std::string();
}

void DataControl::writeField(const std::string& text) {
    if (source_ && !readOnly_) source_->setFieldText(field_, text);
}

}  // namespace web

/*
 * Reads and writes the current record of one query for data controls: reads answer empty instead
 * of failing on a closed query or an unknown field, and writes take effect only while the query is
 * being edited or inserted into.
 */
#include "pages/query_field_source.h"

namespace pages {

std::string QueryFieldSource::fieldText(std::string_view field) {
    if (!query_.isOpen()) return {};
    std::optional<db::Field> found = query_.findField(field);
    return found ? found->displayText() : std::string();
}

void QueryFieldSource::setFieldText(std::string_view field, const std::string& text) {
    db::DataSetState state = query_.state();
    // Outside Edit or Insert a typed text is dropped without any message.
    if (state != db::DataSetState::Edit && state != db::DataSetState::Insert) return;
    std::optional<db::Field> found = query_.findField(field);
    if (!found) return;
    if (text.empty())
        found->setNull();
    else
        found->setAsString(text);
}

std::string QueryFieldSource::fieldBytes(std::string_view field) {
    if (!query_.isOpen()) return {};
    std::optional<db::Field> found = query_.findField(field);
    return found && !found->isNull() ? found->asBytes() : std::string();
}

}  // namespace pages

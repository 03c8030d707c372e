#pragma once

#include <string>
#include <string_view>

#include "db/query.h"
#include "web/controls/field_source.h"

namespace pages {

// The current record of a query as the data controls see it: a data source
// in front of a data set. Fields show their display texts (dates as
// dd.mm.yyyy, numbers with a decimal comma); what a visitor types goes into
// the record while it is being edited and is dropped otherwise.
class QueryFieldSource : public web::FieldSource {
  public:
    explicit QueryFieldSource(db::Query& query) : query_(query) {}

    db::Query& dataSet() const { return query_; }

    // Empty when the query is closed, has no row or no such field.
    std::string fieldText(std::string_view field) override;
    // An empty text makes the field null.
    void setFieldText(std::string_view field, const std::string& text) override;
    std::string fieldBytes(std::string_view field) override;

  private:
    db::Query& query_;
};

}  // namespace pages

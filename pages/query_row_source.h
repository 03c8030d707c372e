#pragma once

#include <string>
#include <string_view>

#include "db/query.h"
#include "web/row_source.h"

namespace pages {

// The grid's rows over a query: a data source in front of a data set. The
// grid asks only for the rows of the block it draws, so only those are
// fetched; the count is asked for only when the grid draws every row.
// Cells show the fields' display texts (dates as dd.mm.yyyy).
class QueryRowSource : public web::RowSource {
  public:
    explicit QueryRowSource(db::Query& query) : query_(query) {}

    db::Query& dataSet() const { return query_; }

    bool isOpen() const override { return query_.isOpen(); }
    int currentRow() const override { return query_.recNo(); }
    bool rowExists(int row) override { return query_.hasRow(row); }
    int rowCount() override { return query_.recordCount(); }
    std::string text(int row, std::string_view column) override;
    std::string value(int row, std::string_view column) override;

  private:
    db::Field fieldOf(int row, std::string_view column);

    db::Query& query_;
};

}  // namespace pages

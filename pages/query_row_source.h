#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "db/query.h"
#include "web/controls/row_source.h"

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
    // Reads the row's block first: a row gone since the list was made drops
    // out before the grid draws it.
    bool rowExists(int row) override { return query_.hasReadRow(row); }
    int rowCount() override { return query_.recordCount(); }
    std::string text(int row, std::string_view column) override;
    std::string value(int row, std::string_view column) override;

  private:
    db::Field fieldOf(int row, std::string_view column);

    db::Query& query_;
    // Where each column asked for stood when last found; checked before use,
    // since the query's columns change when it is opened anew.
    std::vector<std::pair<std::string, int>> lastIndex_;
};

}  // namespace pages

#pragma once

#include <string>
#include <string_view>

namespace web {

// The rows a data grid shows, numbered from 1. The grid asks only for the
// rows it draws, so a source can fetch lazily; it asks for the count only
// when it draws all rows.
class RowSource {
  public:
    virtual ~RowSource() = default;

    virtual bool isOpen() const = 0;
    // The current row; 0 when there is none.
    virtual int currentRow() const = 0;
    virtual bool rowExists(int row) = 0;
    virtual int rowCount() = 0;
    // A column's display text in a row (columns are named without regard
    // to case).
    virtual std::string text(int row, std::string_view column) = 0;
    // A column's value as text, as a cell link carries it.
    virtual std::string value(int row, std::string_view column) = 0;
};

}  // namespace web

#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "web/controls/field_source.h"
#include "web/controls/row_source.h"

namespace webtest {

// Rows held in memory, with the columns ID, TITLE and AUTHOR. It notes which
// rows and how often the row count were asked for, so tests can see that a
// grid reads lazily.
class MemoryRowSource : public web::RowSource {
  public:
    explicit MemoryRowSource(int rows);

    bool isOpen() const override { return open_; }
    int currentRow() const override { return current_; }
    bool rowExists(int row) override;
    int rowCount() override;
    std::string text(int row, std::string_view column) override;
    std::string value(int row, std::string_view column) override { return text(row, column); }

    void setOpen(bool open) { open_ = open; }
    void setCurrentRow(int row) { current_ = row; }
    // Makes the first row whose ID is id current; false when there is none.
    bool locate(const std::string& id);
    // Sorts by a column, ascending or descending.
    void sortBy(const std::string& column, bool descending);
    void setText(int row, const std::string& column, std::string text);

    std::set<int> rowsAsked;
    int countAsked = 0;

  private:
    std::vector<std::map<std::string, std::string>> rows_;
    bool open_ = true;
    int current_ = 1;
};

// One record in memory for the data controls.
class MemoryFieldSource : public web::FieldSource {
  public:
    std::string fieldText(std::string_view field) override;
    void setFieldText(std::string_view field, const std::string& text) override;
    std::string fieldBytes(std::string_view field) override { return fieldText(field); }

    std::map<std::string, std::string, std::less<>> fields;
};

// A small Windows bitmap of one colour, for picture controls.
std::string smallBitmap(int width, int height, unsigned char red, unsigned char green,
                        unsigned char blue);

}  // namespace webtest

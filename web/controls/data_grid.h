#pragma once

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "web/page/control.h"
#include "web/page/event.h"

namespace web {

class DataGrid;
class RowSource;

// One column of a data grid.
class DataGridColumn {
  public:
    DataGridColumn(DataGrid& grid, int index) : grid_(grid), index_(index) {}

    DataGrid& grid() const { return grid_; }
    int index() const { return index_; }

    // The title is plain text and escaped in the page...
    void setTitle(std::string text) {
        title_ = std::move(text);
        titleIsMarkup_ = false;
    }
    // ...unless the column asks for a title of trusted markup, which is put
    // into the page as it stands.
    void setTitleMarkup(std::string markup) {
        title_ = std::move(markup);
        titleIsMarkup_ = true;
    }
    const std::string& title() const { return title_; }
    bool titleIsMarkup() const { return titleIsMarkup_; }
    void setDataField(std::string field) { dataField_ = std::move(field); }
    const std::string& dataField() const { return dataField_; }
    // Width in pixels; 0 writes none.
    void setWidth(int width) { width_ = width; }
    int width() const { return width_; }
    // Kept on narrow screens, where a grid with such columns hides the rest.
    void setNarrowKept(bool kept) { narrowKept_ = kept; }
    bool narrowKept() const { return narrowKept_; }

    // The title becomes a link whose click runs the handler with this column.
    template <class T>
    void onTitleClick(T* page, void (T::*handler)(DataGridColumn&)) {
        titleClick_.connect(page, handler);
    }
    // Every cell becomes a link whose click runs the handler with this column
    // and the row's value of linkField.
    template <class T>
    void onClick(T* page, void (T::*handler)(DataGridColumn&, const std::string&),
                 std::string linkField) {
        click_.connect(page, handler);
        linkField_ = std::move(linkField);
    }

  private:
    friend class DataGrid;

    void writeTitle(HtmlElement& element) const;

    DataGrid& grid_;
    int index_;
    std::string title_;
    bool titleIsMarkup_ = false;
    std::string dataField_;
    int width_ = 0;
    bool narrowKept_ = false;
    std::string linkField_;
    Event<DataGridColumn&> titleClick_;
    Event<DataGridColumn&, const std::string&> click_;
};

// The rows a grid with row limit N draws around current row R: the block
// ((R - 1) div N) * N + 1 .. that block's end; everything for N = 0.
struct RowBlock {
    int first;
    int last;  // the last row the block may hold; the source may end sooner
};
RowBlock rowBlock(int currentRow, int rowLimit);

// A table bound to a row source. It draws a block of at most rowLimit rows
// that holds the current row, marks the current row ("*" in the indicator
// column and its own background) and colours every second row; it stands in
// a scrollable frame of its own size, which the browser scrolls so that the
// current row stands 40 pixels below the frame's top.
class DataGrid : public Control {
  public:
    DataGrid(Container& parent, std::string name);
    ~DataGrid() override;

    void setRowSource(RowSource* source) { source_ = source; }

    DataGridColumn& addColumn(std::string title, std::string dataField, int width = 0);
    DataGridColumn& column(int index) { return *columns_.at(index); }
    int columnCount() const { return static_cast<int>(columns_.size()); }

    void setCaption(std::string caption) { caption_ = std::move(caption); }
    void setBorder(int border) { border_ = border; }
    void setCellPadding(int padding) { cellPadding_ = padding; }
    void setCellSpacing(int spacing) { cellSpacing_ = spacing; }
    void setTitleColor(std::string color) { titleColor_ = std::move(color); }
    void setCurrentRowColor(std::string color) { currentRowColor_ = std::move(color); }
    void setAlternateRowColor(std::string color) { alternateRowColor_ = std::move(color); }
    // 0 draws all rows.
    void setRowLimit(int limit) { rowLimit_ = limit < 0 ? 0 : limit; }
    int rowLimit() const { return rowLimit_; }

  protected:
    std::string elementTag() const override { return "div"; }
    void fill(HtmlElement& element) override;
    bool fireEvent(std::string_view argument) override;

  private:
    void fillTitleRow(HtmlElement& table);
    void fillRow(HtmlElement& table, int row, bool current);

    RowSource* source_ = nullptr;
    std::vector<std::unique_ptr<DataGridColumn>> columns_;
    std::string caption_;
    int border_ = 1;
    int cellPadding_ = 2;
    int cellSpacing_ = 0;
    std::string titleColor_;
    std::string currentRowColor_;
    std::string alternateRowColor_;
    int rowLimit_ = 0;
    // The link values drawn in the last answer, per column: a cell click
    // must carry one of them.
    std::vector<std::set<std::string>> drawnValues_;
};

}  // namespace web

/*
 * Draws a DataGrid as a table over a RowSource: a title row, then either every row or the block of
 * rowLimit rows holding the current row. It turns posted arguments back into column handler calls.
 * Clickable titles post "t<column>" and clickable cells post "c<column>:<value>". fill records
 * each linked value per column in drawnValues_, and fireEvent accepts a cell click only for a
 * value from the latest fill, so clicks are checked against what was last drawn.
 */
#include "web/controls/data_grid.h"

#include <charconv>
#include <climits>

#include "web/controls/event_markup.h"
#include "web/controls/row_source.h"
#include "web/page/html_element.h"

namespace web {
namespace {

// Reads the column number at the start of text; -1 when there is none.
int leadingIndex(std::string_view text, std::string_view& rest) {
    // from_chars reads from the start and stops at the first non-digit, and rest gets the
    // remainder: "12:7" gives 12 with rest ":7". "" or "x" fails, and "-3" parses but is refused
    // as negative.
    int index = -1;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), index);
    if (error != std::errc() || index < 0) return -1;
    rest = text.substr(static_cast<std::size_t>(end - text.data()));
    return index;
}

}  // namespace

RowBlock rowBlock(int currentRow, int rowLimit) {
    // A limit of zero or less means a single block holding every row.
    if (rowLimit <= 0) return {1, INT_MAX};
    int row = currentRow < 1 ? 1 : currentRow;
    // Integer division snaps to the block's start: row 45 with limit 20 gives 44/20*20+1 = 41, so
    // the block is 41..60. Rows below 1 count as row 1.
    int first = (row - 1) / rowLimit * rowLimit + 1;
    return {first, first + rowLimit - 1};
}

DataGrid::DataGrid(Container& parent, std::string name) : Control(parent, std::move(name)) {}

DataGrid::~DataGrid() = default;

DataGridColumn& DataGrid::addColumn(std::string title, std::string dataField, int width) {
    // The index is the column's position when added, and posted arguments refer to columns by this
    // number.
    auto column = std::make_unique<DataGridColumn>(*this, columnCount());
    column->setTitle(std::move(title));
    column->setDataField(std::move(dataField));
    column->setWidth(width);
    columns_.push_back(std::move(column));
    return *columns_.back();
}

void DataGrid::fill(HtmlElement& element) {
    element.addClass("tx-grid");
    // One kept column is enough to mark the whole grid, and the stylesheet then hides
    // narrow-screen cells not marked tx-keep or tx-ind.
    for (const auto& column : columns_)
        if (column->narrowKept_) {
            element.addClass("tx-narrow-pick");
            break;
        }
    element.attr("data-scroll", "current");
    // Cleared on each draw, with one set per column, so values from earlier answers no longer pass
    // fireEvent.
    drawnValues_.assign(columns_.size(), {});

    HtmlElement& table = element.add("table");
    table.attr("border", std::to_string(border_));
    table.attr("cellpadding", std::to_string(cellPadding_));
    table.attr("cellspacing", std::to_string(cellSpacing_));
    table.attr("rules", "all");
    if (!caption_.empty()) table.add("caption").text(caption_);
    fillTitleRow(table);

    HtmlElement& body = table.add("tbody");
    // Without an open source the table still gets its title row and an empty body.
    if (!source_ || !source_->isOpen()) return;
    int current = source_->currentRow();
    // Reading the current row may find rows gone since the list was made
    // and move it up: the block drawn is the one it ends in.
    while (current > 0 && !source_->rowExists(current)) {
        // The loop ends when the row exists, when current reaches 0, or when currentRow stops
        // moving up. Because moved must be smaller each time, it cannot spin forever.
        int moved = source_->currentRow();
        if (moved >= current) break;
        current = moved;
    }
    // Zero draws rows 1..rowCount. A negative limit reaches rowBlock, which gives 1..INT_MAX, so
    // only rowExists ends that loop.
    if (rowLimit_ == 0) {
        int count = source_->rowCount();
        for (int row = 1; row <= count; ++row) fillRow(body, row, row == current);
        return;
    }
    RowBlock block = rowBlock(current, rowLimit_);
    for (int row = block.first; row <= block.last && source_->rowExists(row); ++row)
        fillRow(body, row, row == current);
}

void DataGridColumn::writeTitle(HtmlElement& element) const {
    if (titleIsMarkup_)
        element.markup(title_);
    else
        element.text(title_);
}

void DataGrid::fillTitleRow(HtmlElement& table) {
    HtmlElement& row = table.add("thead").add("tr");
    if (!titleColor_.empty()) row.style("background", titleColor_);
    // An empty header cell lines up with each row's indicator cell.
    row.add("th").addClass("tx-ind");
    bool clickable = effectivelyEnabled();
    for (const auto& column : columns_) {
        HtmlElement& cell = row.add("th");
        if (column->narrowKept_) cell.addClass("tx-keep");
        if (column->width_ > 0) cell.stylePx("width", column->width_);
        // A title becomes a link only when the grid is effectively enabled and the column has a
        // title handler.
        if (clickable && column->titleClick_.connected()) {
            HtmlElement& link = cell.add("a");
            link.attr("href", "#");
            markClickEvent(link, name(), "t" + std::to_string(column->index_));
            column->writeTitle(link);
        } else {
            column->writeTitle(cell);
        }
    }
}

void DataGrid::fillRow(HtmlElement& body, int row, bool current) {
    HtmlElement& line = body.add("tr");
    if (current) {
        line.addClass("tx-cur");
        if (!currentRowColor_.empty()) line.style("background", currentRowColor_);
    } else if (row % 2 == 0 && !alternateRowColor_.empty()) {
        line.style("background", alternateRowColor_);
    }
    line.add("td").addClass("tx-ind").text(current ? "*" : " ");
    bool clickable = effectivelyEnabled();
    for (const auto& column : columns_) {
        HtmlElement& cell = line.add("td");
        if (column->narrowKept_) cell.addClass("tx-keep");
        std::string text = source_->text(row, column->dataField_);
        if (clickable && column->click_.connected()) {
            // The posted value comes from linkField_, which can differ from the shown dataField_.
            std::string value = source_->value(row, column->linkField_);
            HtmlElement& link = cell.add("a");
            link.attr("href", "#");
            markClickEvent(link, name(), "c" + std::to_string(column->index_) + ":" + value);
            link.text(text);
            // Recorded so fireEvent can later recognise this value as drawn.
            drawnValues_[column->index_].insert(std::move(value));
        } else {
            cell.text(text);
        }
    }
}

bool DataGrid::fireEvent(std::string_view argument) {
    if (argument.empty()) return false;
    char kind = argument.front();
    std::string_view rest;
    // The text after the kind letter is parsed: "c3:42" gives column 3 with rest ":42".
    int index = leadingIndex(argument.substr(1), rest);
    if (index < 0 || index >= columnCount()) return false;
    DataGridColumn& target = *columns_[index];
    // A title click must end right after the number, so "t3x" is refused.
    if (kind == 't' && rest.empty() && target.titleClick_.connected()) {
        target.titleClick_(target);
        return true;
    }
    if (kind == 'c' && !rest.empty() && rest.front() == ':' && target.click_.connected()) {
        std::string value(rest.substr(1));
        // Only a value drawn in the last answer: no forged row.
        if (index >= static_cast<int>(drawnValues_.size()) || !drawnValues_[index].count(value))
            return false;
        target.click_(target, value);
        return true;
    }
    // Unknown kinds, malformed rests and columns without a handler all return false.
    return false;
}

}  // namespace web

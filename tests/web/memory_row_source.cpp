/*
 * Serves a fixed list of generated rows to grid controls through the RowSource interface, and
 * counts every row and row-count lookup so tests can see what a grid actually read. Rows are
 * numbered from 1, and column names are upper-cased before lookup. text() and rowExists() record
 * the asked row before they check its range. locate(), sortBy() and setText() change the rows or
 * the current row without touching the counters. The file also holds a one-record field store and
 * a builder for one-colour 24-bit bitmaps.
 */
#include "tests/web/memory_row_source.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>

namespace webtest {
namespace {

// Each byte goes through unsigned char so that bytes above 127, as in UTF-8 text, never reach
// toupper as negative values; "title" becomes "TITLE".
std::string upper(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

}  // namespace

MemoryRowSource::MemoryRowSource(int rows) {
    // The author is picked by i % 5, so row 1 takes the second name and row 5 wraps around to the
    // first.
    static const char* authors[] = {"Müller", "Schäfer", "Weiß", "Öztürk", "Groß"};
    for (int i = 1; i <= rows; ++i) {
        char title[32];
        // The row number is padded to three digits, so row 7 is "Titel 007"; its ID is 1000 + 7,
        // which is "1007".
        std::snprintf(title, sizeof title, "Titel %03d", i);
        std::map<std::string, std::string> row{
            {"ID", std::to_string(1000 + i)}, {"TITLE", title}, {"AUTHOR", authors[i % 5]}};
        rows_.push_back(std::move(row));
    }
}

bool MemoryRowSource::rowExists(int row) {
    // The row is recorded before the range check, so out-of-range requests also show up in
    // rowsAsked.
    rowsAsked.insert(row);
    return row >= 1 && row <= static_cast<int>(rows_.size());
}

int MemoryRowSource::rowCount() {
    ++countAsked;
    return static_cast<int>(rows_.size());
}

std::string MemoryRowSource::text(int row, std::string_view column) {
    rowsAsked.insert(row);
    // Row 0, negative rows and rows past the end give an empty string rather than an error.
    if (row < 1 || row > static_cast<int>(rows_.size())) return {};
    auto& fields = rows_[row - 1];
    auto it = fields.find(upper(column));
    return it == fields.end() ? std::string() : it->second;
}

bool MemoryRowSource::locate(const std::string& id) {
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        // The first row whose ID text matches wins; current_ is 1-based, so index 0 becomes row 1.
        if (rows_[i]["ID"] == id) {
            current_ = static_cast<int>(i) + 1;
            return true;
        }
    }
    return false;
}

void MemoryRowSource::sortBy(const std::string& column, bool descending) {
    std::string key = upper(column);
    // stable_sort keeps rows with equal keys in their previous order. Keys compare as text, which
    // matches number order for IDs only while they all have four digits. at() throws when the
    // column is unknown.
    std::stable_sort(rows_.begin(), rows_.end(), [&](auto& a, auto& b) {
        return descending ? a.at(key) > b.at(key) : a.at(key) < b.at(key);
    });
}

void MemoryRowSource::setText(int row, const std::string& column, std::string text) {
    // at() throws std::out_of_range for a row outside 1..size; an unknown column is created in
    // that row.
    rows_.at(row - 1)[upper(column)] = std::move(text);
}

std::string MemoryFieldSource::fieldText(std::string_view field) {
    // fields is keyed with std::less<>, so a string_view can be looked up without building a
    // std::string.
    auto it = fields.find(field);
    return it == fields.end() ? std::string() : it->second;
}

void MemoryFieldSource::setFieldText(std::string_view field, const std::string& text) {
    // Empty text removes the field, so fieldText() gives an empty string for it, just as for a
    // field never set.
    if (text.empty())
        fields.erase(std::string(field));
    else
        fields.insert_or_assign(std::string(field), text);
}

std::string smallBitmap(int width, int height, unsigned char red, unsigned char green,
                        unsigned char blue) {
    // Each pixel row is padded to a multiple of 4 bytes: a width of 5 needs 15 bytes, and (15 + 3)
    // / 4 * 4 gives 16.
    int rowSize = (width * 3 + 3) / 4 * 4;
    int pixelBytes = rowSize * height;
    // The 54 header bytes are a 14-byte file header followed by a 40-byte info header, which is
    // why the offset is 54 and the header size 40.
    std::string bmp(54 + pixelBytes, '\0');
    auto put32 = [&bmp](int at, std::uint32_t value) {
        for (int i = 0; i < 4; ++i) bmp[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    };
    bmp[0] = 'B';
    bmp[1] = 'M';
    put32(2, static_cast<std::uint32_t>(bmp.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, static_cast<std::uint32_t>(width));
    put32(22, static_cast<std::uint32_t>(height));
    bmp[26] = 1;   // planes
    bmp[28] = 24;  // bits per pixel
    put32(34, static_cast<std::uint32_t>(pixelBytes));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            std::size_t at = 54 + static_cast<std::size_t>(y * rowSize + x * 3);
            // BMP stores each pixel as blue, green, red, the reverse of the arguments' order.
            bmp[at] = static_cast<char>(blue);
            bmp[at + 1] = static_cast<char>(green);
            bmp[at + 2] = static_cast<char>(red);
        }
    }
    return bmp;
}

}  // namespace webtest

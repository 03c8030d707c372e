#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace data {

struct CatalogueRecord;

// One text field of every row: the texts one after another in one buffer,
// where each begins (one more entry marks the end), and which are NULL (1).
struct TextColumn {
    std::string bytes;
    std::vector<std::uint32_t> start{0};
    std::vector<std::uint8_t> null;

    void add(const std::optional<std::string>& text);
    std::optional<std::string_view> at(std::size_t row) const;
};

// The fields the search over every field reads, of every row, column by
// column: few large buffers instead of a million records of strings, so
// that the picture on disk reads them with a copy each.
struct SearchedColumns {
    // The texts in the order of searchedTexts().
    std::array<TextColumn, 6> texts;
    std::vector<std::int32_t> authorIds;
    std::vector<std::uint8_t> authorIdNull;

    SearchedColumns() = default;
    explicit SearchedColumns(const std::vector<CatalogueRecord>& records);

    std::size_t size() const { return authorIds.size(); }
    std::optional<std::int32_t> authorId(std::size_t row) const;
    std::optional<std::string_view> authorName(std::size_t row) const;
    // Sets the searched fields of the record (and the author's id) from the
    // row, reusing the record's strings.
    void fill(std::size_t row, CatalogueRecord& record) const;
};

// The searched texts of a record in the columns' order: title, subtitle,
// subtitle2, keywords, subject, author's name (the last: kAuthorNameText).
inline constexpr std::size_t kAuthorNameText = 5;
std::array<const std::optional<std::string>*, 6> searchedTexts(const CatalogueRecord& record);
std::array<std::optional<std::string>*, 6> searchedTexts(CatalogueRecord& record);

}  // namespace data

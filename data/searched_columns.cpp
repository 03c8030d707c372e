/*
 * Stores the six searched texts and the author id of each record column by column, with row n
 * holding record n, and copies a row back into a record on demand. The constructor and fill both
 * walk the fields through searchedTexts, so the text columns and the record fields stay paired by
 * index.
 */
#include "data/searched_columns.h"

#include "data/catalogue_snapshot.h"

namespace data {

// Starting from start {0}, adding "Fuchs" gives bytes "Fuchs", start {0,5} and null {0}. Adding a
// NULL then gives start {0,5,5} and null {0,1}, so a NULL takes no bytes.
void TextColumn::add(const std::optional<std::string>& text) {
    null.push_back(text ? 0 : 1);
    if (text) bytes += *text;
    start.push_back(static_cast<std::uint32_t>(bytes.size()));
}

std::optional<std::string_view> TextColumn::at(std::size_t row) const {
    // The null flag is checked first, because a NULL and an empty text both have zero length in
    // the buffer.
    if (null[row]) return std::nullopt;
    return std::string_view(bytes).substr(start[row], start[row + 1] - start[row]);
}

std::array<const std::optional<std::string>*, 6> searchedTexts(const CatalogueRecord& record) {
    return {&record.title,    &record.subtitle, &record.subtitle2,
            &record.keywords, &record.subject,  &record.authorName};
}

std::array<std::optional<std::string>*, 6> searchedTexts(CatalogueRecord& record) {
    return {&record.title,    &record.subtitle, &record.subtitle2,
            &record.keywords, &record.subject,  &record.authorName};
}

SearchedColumns::SearchedColumns(const std::vector<CatalogueRecord>& records) {
    for (TextColumn& column : texts) {
        column.start.reserve(records.size() + 1);
        column.null.reserve(records.size());
    }
    authorIds.reserve(records.size());
    authorIdNull.reserve(records.size());
    for (const CatalogueRecord& record : records) {
        auto fields = searchedTexts(record);
        for (std::size_t which = 0; which < texts.size(); ++which) texts[which].add(*fields[which]);
        // A missing id is stored as 0, and authorIdNull tells it apart from a real 0.
        authorIds.push_back(record.authorId.value_or(0));
        authorIdNull.push_back(record.authorId ? 0 : 1);
    }
}

std::optional<std::int32_t> SearchedColumns::authorId(std::size_t row) const {
    if (authorIdNull[row]) return std::nullopt;
    return authorIds[row];
}

std::optional<std::string_view> SearchedColumns::authorName(std::size_t row) const {
    return texts[kAuthorNameText].at(row);
}

void SearchedColumns::fill(std::size_t row, CatalogueRecord& record) const {
    auto fields = searchedTexts(record);
    for (std::size_t which = 0; which < texts.size(); ++which) {
        std::optional<std::string_view> text = texts[which].at(row);
        std::optional<std::string>& field = *fields[which];
        // assign reuses the string the record already holds instead of allocating a new one.
        if (!text)
            field.reset();
        else if (field)
            field->assign(*text);
        else
            field.emplace(*text);
    }
    record.authorId = authorId(row);
}

}  // namespace data

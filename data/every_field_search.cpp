// The search over every field, the suggestions and the corrections of the
// catalogue snapshot, answered from its word index.
#include <algorithm>

#include "data/catalogue_snapshot.h"
#include "data/fold_text.h"
#include "data/word_index.h"

namespace data {

namespace {

// The parts of the term between blanks.
std::vector<std::string_view> partsOf(std::string_view term) {
    std::vector<std::string_view> parts;
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    for (std::size_t at = 0; at < term.size();) {
        while (at < term.size() && blank(term[at])) ++at;
        std::size_t end = at;
        while (end < term.size() && !blank(term[end])) ++end;
        if (end > at) parts.push_back(term.substr(at, end - at));
        at = end;
    }
    return parts;
}

std::vector<std::string> foldedWords(std::string_view text) {
    std::vector<std::string> words;
    forEachWord(text,
                [&](std::string_view folded, std::string_view) { words.emplace_back(folded); });
    return words;
}

}  // namespace

// A title matches when each part of the term (between blanks) is its ISBN
// or barcode (as the title search compares them), or when each word of the
// part begins a word of one of its fields. A part without a word asks for
// nothing; so does an empty term, which finds every title.
std::vector<std::int32_t> CatalogueSnapshot::everyFieldMatches(std::string_view term) const {
    std::vector<std::string> words;                 // of the parts that are no code
    std::vector<std::vector<std::int32_t>> either;  // rows of the parts that are codes as well
    for (std::string_view part : partsOf(term)) {
        std::vector<std::string> partWords = foldedWords(part);
        std::vector<std::int32_t> codes = codeMatches(part);
        if (codes.empty()) {
            words.insert(words.end(), partWords.begin(), partWords.end());
            continue;
        }
        std::vector<std::int32_t> byWords = words_->rowsWithAll(partWords);
        std::vector<std::int32_t> rows;
        std::set_union(byWords.begin(), byWords.end(), codes.begin(), codes.end(),
                       std::back_inserter(rows));
        either.push_back(std::move(rows));
    }
    std::vector<std::int32_t> rows = words_->rowsWithAll(words);
    for (const std::vector<std::int32_t>& more : either) {
        std::vector<std::int32_t> both;
        std::set_intersection(rows.begin(), rows.end(), more.begin(), more.end(),
                              std::back_inserter(both));
        rows = std::move(both);
    }
    return rows;
}

std::shared_ptr<const std::vector<std::int32_t>> CatalogueSnapshot::findEveryField(
    std::string_view term, SortColumn column, bool descending) const {
    // Keys of their own: a title pattern never starts with this byte.
    std::string matchKey =
        "\x01"
        "every"
        "\x01" +
        std::string(term);
    std::string key = matchKey;
    key += '\0';
    key += static_cast<char>('0' + static_cast<int>(column));
    key += descending ? 'D' : 'A';
    if (ListCache::List ids = lists_.find(key)) return ids;
    ListCache::List matches = matches_.find(matchKey);
    if (!matches) {
        matches = std::make_shared<const std::vector<std::int32_t>>(everyFieldMatches(term));
        matches_.keep(matchKey, matches);
    }
    auto ids = std::make_shared<const std::vector<std::int32_t>>(
        ordered(std::vector<std::int32_t>(*matches), column, descending));
    lists_.keep(std::move(key), ids);
    return ids;
}

std::size_t CatalogueSnapshot::wordIndexMemoryUsage() const {
    return words_->memoryUsage();
}

std::vector<Suggestion> CatalogueSnapshot::suggestions(std::string_view typed,
                                                       std::size_t most) const {
    return words_->suggestions(typed, most, ids_);
}

std::vector<std::string> CatalogueSnapshot::corrections(std::string_view term,
                                                        std::size_t most) const {
    return words_->corrections(term, most);
}

}  // namespace data

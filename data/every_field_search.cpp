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
        std::vector<std::int32_t> byWords = rowsWithAllWords(partWords);
        std::vector<std::int32_t> rows;
        std::set_union(byWords.begin(), byWords.end(), codes.begin(), codes.end(),
                       std::back_inserter(rows));
        either.push_back(std::move(rows));
    }
    std::vector<std::int32_t> rows = rowsWithAllWords(words);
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
    return lists_.findOrMake(key, [&] {
        RowSetCache::List matches = matches_.findOrMake(
            matchKey, [&] { return std::make_shared<const RowSet>(everyFieldMatches(term)); });
        return std::make_shared<const std::vector<std::int32_t>>(
            ordered(matches->rows(), column, descending));
    });
}

std::vector<std::int32_t> CatalogueSnapshot::rowsWithAllWords(
    const std::vector<std::string>& foldedWords) const {
    // The base's rows from its word index, or from a pass over its searched
    // fields while the index is being built (they are kept until it is there).
    std::vector<std::int32_t> rows;
    if (const WordIndex* words = base_->words()) {
        rows = words->rowsWithAll(foldedWords);
    } else if (auto searched = base_->pendingFields()) {
        CatalogueRecord record;  // its strings reused from row to row
        for (std::size_t row = 0; row < searched->size(); ++row) {
            searched->fill(row, record);
            if (holdsAllWords(record, foldedWords)) rows.push_back(static_cast<std::int32_t>(row));
        }
    } else {
        rows = base_->words()->rowsWithAll(foldedWords);
    }
    if (hiddenCount_ > 0)
        std::erase_if(rows,
                      [this](std::int32_t row) { return hidden(static_cast<std::size_t>(row)); });
    if (extraWords_)
        for (std::int32_t extra : extraWords_->rowsWithAll(foldedWords))
            rows.push_back(static_cast<std::int32_t>(baseSize()) + extra);
    return rows;
}

std::size_t CatalogueSnapshot::wordIndexMemoryUsage() const {
    const WordIndex* words = base_->words();
    return (words ? words->memoryUsage() : 0) + (extraWords_ ? extraWords_->memoryUsage() : 0);
}

// Whether a suggestion of the base's word index is still a title shown
// there, or the name of an author of one (rows changed since are hidden).
bool CatalogueSnapshot::baseStillShows(const WordIndex& words, const Suggestion& suggestion) const {
    if (suggestion.kind == Suggestion::Kind::Title) {
        std::int32_t row = base_->rowOf(suggestion.titleId);
        return row >= 0 && !hidden(static_cast<std::size_t>(row));
    }
    for (std::int32_t row : words.rowsWithAll(foldedWords(suggestion.text))) {
        std::optional<std::string_view> name = words.author(static_cast<std::size_t>(row)).second;
        if (!hidden(static_cast<std::size_t>(row)) && name && authorShown(*name) == suggestion.text)
            return true;
    }
    return false;
}

// The base's suggestions less the titles no longer shown there, then the
// overlay's; none from the base until its word index is built.
std::vector<Suggestion> CatalogueSnapshot::suggestions(std::string_view typed,
                                                       std::size_t most) const {
    std::vector<Suggestion> found;
    if (const WordIndex* words = base_->words()) {
        found = words->suggestions(typed, most + std::min(hiddenCount_, 3 * most), base_->ids());
        if (hiddenCount_ > 0)
            std::erase_if(found, [&](const Suggestion& suggestion) {
                return !baseStillShows(*words, suggestion);
            });
        if (found.size() > most) found.resize(most);
    }
    if (extraWords_ && found.size() < most) {
        for (Suggestion& more : extraWords_->suggestions(typed, most, extraIds_)) {
            if (found.size() == most) break;
            bool known = std::any_of(found.begin(), found.end(), [&](const Suggestion& s) {
                return s.kind == more.kind && s.text == more.text;
            });
            if (!known) found.push_back(std::move(more));
        }
        // Those that begin with what was typed first, from both.
        std::string folded = foldText(typed);
        std::stable_partition(found.begin(), found.end(), [&](const Suggestion& suggestion) {
            return foldText(suggestion.text).starts_with(folded);
        });
    }
    return found;
}

// Those of the base and of the overlay; with an overlay, each kept only
// when it finds titles in this picture (the base's may have been deleted
// or changed since). None until the base's word index is built.
std::vector<std::string> CatalogueSnapshot::corrections(std::string_view term,
                                                        std::size_t most) const {
    const WordIndex* words = base_->words();
    if (!words) return {};
    std::vector<std::string> found = words->corrections(term, most);
    if (hiddenCount_ == 0 && !extraWords_) return found;
    if (extraWords_)
        for (std::string& more : extraWords_->corrections(term, most))
            if (std::find(found.begin(), found.end(), more) == found.end())
                found.push_back(std::move(more));
    std::erase_if(
        found, [&](const std::string& corrected) { return everyFieldMatches(corrected).empty(); });
    if (found.size() > most) found.resize(most);
    return found;
}

}  // namespace data

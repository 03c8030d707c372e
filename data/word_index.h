#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "data/catalogue_snapshot.h"
#include "data/distinct_texts.h"
#include "data/every_field_search.h"
#include "data/searched_columns.h"
#include "data/trigram_postings.h"

namespace data {

// The words of every searched field of the titles (title, subtitles,
// keywords, subject, author's name), folded (see fold_text.h), for the
// search over every field, the suggestions while typing and the
// corrections of a search that found nothing. Rows are the places of the
// records it was built from.
//
// A word of a search finds the titles that hold a word beginning with it,
// not one holding it anywhere: readers type the starts of words (and shorten
// words at the end), a short word stays precise ("ei" finds "Eis" and "Eier",
// not every "Reise" and "Bein"), the folding of "ue" to "u" keeps starts
// (not inner parts: "er" is no part of "baur", the fold of "Bauer"), and the
// words beginning with a word are one range of the sorted dictionary.
//
// It holds the sorted dictionary of folded words, for each word the rows
// holding it (postings: a search takes the rows of its rarest word and
// keeps those in the others' lists), the fields as written, each distinct
// text once (for the records a refresh starts from), and the distinct
// titles and author names sorted by their folds for the suggestions.
class WordIndex {
  public:
    WordIndex() = default;
    explicit WordIndex(const std::vector<CatalogueRecord>& records);
    explicit WordIndex(const SearchedColumns& searched);

    std::size_t rows() const { return rowTexts_.size(); }
    std::size_t memoryUsage() const;

    // Sets the searched fields of the record from the row.
    void fillRecord(std::size_t row, CatalogueRecord& record) const;
    // The row's author id and author's name.
    std::pair<std::optional<std::int32_t>, std::optional<std::string_view>> author(
        std::size_t row) const;

    // The rows (ascending) in which each folded word begins a word of some
    // field; every row when there is no word.
    std::vector<std::int32_t> rowsWithAll(const std::vector<std::string>& foldedWords) const;

    // Up to most distinct titles and author names whose fold begins with the
    // fold of typed, then those in which it begins a later word; the more
    // titles share a text, the earlier it comes. Nothing for less than two
    // letters. ids gives the title id of each row.
    std::vector<Suggestion> suggestions(std::string_view typed, std::size_t most,
                                        const std::vector<std::int32_t>& ids) const;

    // Up to most terms, the closest first, in which each word of the term
    // that no word begins (or that finds nothing with the others) is
    // replaced by a word of the catalogue at most two edits away (one for
    // words of four or five letters, none for shorter), as the catalogue
    // writes it; each finds titles. None when nothing is close.
    std::vector<std::string> corrections(std::string_view term, std::size_t most) const;

  private:
    struct Range {
        std::uint32_t first = 0;  // word ids [first, last)
        std::uint32_t last = 0;
        std::size_t postings = 0;  // rows listed under them, with repeats
    };
    struct Entry {                 // a suggestion: a distinct title or author name
        std::uint32_t ref = 0;     // a row holding the title, or the author name's number
        std::uint32_t weight = 0;  // titles that hold it
    };
    struct Near {
        std::uint32_t word = 0;
        int distance = 0;
    };

    std::string_view word(std::uint32_t id) const;
    std::string_view display(std::uint32_t id) const;
    // The entry of a title's or an author name's text; kNone for none.
    std::uint32_t entryOf(std::uint32_t text, bool author) const;
    std::string_view entryText(std::uint32_t entry) const;
    Range wordsBeginning(std::string_view folded) const;
    // Keeps the rows (ascending) that hold a word of the range.
    void keepRowsWithWordIn(std::vector<std::int32_t>& rows, const Range& range) const;
    std::vector<std::int32_t> rowsOf(const Range& range) const;
    std::vector<Range> rangesOf(const std::vector<std::string>& foldedWords) const;
    std::vector<Near> nearWords(std::string_view folded) const;

    // Fields as written, each distinct text once: per row the numbers of
    // title, subtitle, subtitle2, keywords, subject and the author's name
    // (kNone for NULL), and the author's id.
    DistinctTexts texts_;
    std::vector<std::array<std::uint32_t, 6>> rowTexts_;
    std::vector<std::int32_t> authorIds_;
    std::vector<bool> authorIdNull_;

    // The dictionary, sorted bytewise; the first spelling met of each word.
    std::string words_;
    std::vector<std::uint32_t> wordStart_;
    std::string displays_;
    std::vector<std::uint32_t> displayStart_;
    // The rows of each word, ascending.
    std::vector<std::uint32_t> postingStart_;
    std::vector<std::int32_t> postings_;
    // Runs of three bytes of the words padded with a blank on each side,
    // for the words close to a misspelt one.
    TrigramPostings wordTrigrams_;

    // Suggestions: the distinct titles (entries below titleEntries_) and
    // author names, and all of them in the order of their folds.
    std::vector<Entry> entries_;
    std::uint32_t titleEntries_ = 0;
    std::vector<std::uint32_t> entriesByFold_;
    std::vector<std::uint32_t> weightsByFold_;  // each one's weight, in that order
    // By number * 2 of a title's text and number * 2 + 1 of an author's
    // name as read (those with a word).
    std::unordered_map<std::uint64_t, std::uint32_t> entryOfText_;
};

// An author's name as the result list and the suggestions show it, less
// the comma of a missing part.
std::string_view authorShown(std::string_view name);

// Whether each folded word begins a word of some searched field of the
// record: what rowsWithAll() finds, decided for one record.
bool holdsAllWords(const CatalogueRecord& record, const std::vector<std::string>& foldedWords);

}  // namespace data

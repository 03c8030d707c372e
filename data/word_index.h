#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "data/catalogue_snapshot.h"
#include "data/every_field_search.h"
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
// holding it (postings) and for each row its words (by which the rows of
// the rarest word of a search are checked for the others), the fields as
// written (for the records a refresh starts from), and the distinct titles
// and author names sorted by their folds for the suggestions.
class WordIndex {
  public:
    WordIndex() = default;
    explicit WordIndex(const std::vector<CatalogueRecord>& records);

    std::size_t rows() const { return rowStart_.empty() ? 0 : rowStart_.size() - 1; }
    std::size_t memoryUsage() const;

    // Sets the searched fields of the record from the row.
    void fillRecord(std::size_t row, CatalogueRecord& record) const;

    // The rows (ascending) in which each folded word begins a word of some
    // field; every row when there is no word.
    std::vector<std::int32_t> rowsWithAll(const std::vector<std::string>& foldedWords) const;
    bool anyRowWithAll(const std::vector<std::string>& foldedWords) const;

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
        std::uint32_t ref = 0;     // a row holding the title, or the author name's index
        std::uint32_t weight = 0;  // titles that hold it
    };
    struct Near {
        std::uint32_t word = 0;
        int distance = 0;
    };

    std::string_view word(std::uint32_t id) const;
    std::string_view display(std::uint32_t id) const;
    std::string_view field(std::size_t row, int which) const;
    bool fieldNull(std::size_t row, int which) const;
    std::string_view entryText(std::uint32_t entry) const;
    Range wordsBeginning(std::string_view folded) const;
    bool rowHasWordIn(std::size_t row, const Range& range) const;
    std::vector<std::int32_t> rowsOf(const Range& range) const;
    std::vector<Range> rangesOf(const std::vector<std::string>& foldedWords) const;
    std::vector<Near> nearWords(std::string_view folded) const;

    // Fields as written: per row, title, subtitle, subtitle2, keywords and
    // subject, each followed by a NUL byte, from rowStart_[row]; a bit per
    // NULL field; the author's id and the index of the name.
    std::string fields_;
    std::vector<std::uint32_t> rowStart_;
    std::vector<std::uint8_t> fieldNulls_;
    std::vector<std::int32_t> authorIds_;
    std::vector<std::uint32_t> authorName_;  // none: kNone
    std::vector<std::string> authorNames_;   // distinct, as read

    // The dictionary, sorted bytewise; the first spelling met of each word.
    std::string words_;
    std::vector<std::uint32_t> wordStart_;
    std::string displays_;
    std::vector<std::uint32_t> displayStart_;
    // The rows of each word, ascending; the words of each row, ascending.
    std::vector<std::uint32_t> postingStart_;
    std::vector<std::int32_t> postings_;
    std::vector<std::uint32_t> rowWordStart_;
    std::vector<std::uint32_t> rowWords_;
    // Runs of three bytes of the words padded with a blank on each side,
    // for the words close to a misspelt one.
    TrigramPostings wordTrigrams_;

    // Suggestions: the distinct titles (entries below titleEntries_) and
    // author names, and all of them in the order of their folds.
    std::vector<Entry> entries_;
    std::uint32_t titleEntries_ = 0;
    std::vector<std::uint32_t> entriesByFold_;
    std::vector<std::uint32_t> titleEntryOfRow_;    // kNone without a title
    std::vector<std::uint32_t> entryOfAuthorName_;  // kNone for an empty name
};

}  // namespace data

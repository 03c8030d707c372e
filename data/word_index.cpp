/*
 * Builds an in-memory word index over the catalogue's searched text columns and answers
 * word-prefix searches, completions and spelling corrections from it. The constructor stores each
 * row's texts once by number, folds each distinct text into words, sorts the dictionary by bytes
 * and lays out, for every word, the rows holding it in ascending order, plus a trigram index over
 * the padded words. It also builds suggestion entries for the distinct titles and author names.
 * wordsBeginning turns a folded prefix into a range of word ids, which rowsOf, rowsWithAll and
 * rangesOf intersect. suggestions and corrections build on those same ranges, and corrections also
 * uses nearWords.
 */
#include "data/word_index.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>
#include <unordered_set>

#include "data/fold_text.h"
#include "data/sorted_rows.h"

namespace data {

namespace {

// Marks a row's missing text in rowTexts_ and a text that has no suggestion entry.
constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();

}  // namespace

// Strips spaces and commas from both ends only, so ", Smith, Ann ," shows as "Smith, Ann".
std::string_view authorShown(std::string_view name) {
    auto isSeparator = [](char c) { return c == ' ' || c == ','; };
    while (!name.empty() && isSeparator(name.front())) name.remove_prefix(1);
    while (!name.empty() && isSeparator(name.back())) name.remove_suffix(1);
    return name;
}

namespace {

// is_transparent together with std::equal_to<> lets ids.find take a string_view without building a
// std::string.
struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const {
        return std::hash<std::string_view>{}(text);
    }
};
using WordIds = std::unordered_map<std::string, std::uint32_t, TextHash, std::equal_to<>>;

// Optimal string alignment distance of two folded words, or more than most
// when it is more.
int editDistance(std::string_view a, std::string_view b, int most) {
    // Each edit changes the length by at most one, so a length gap above most already rules the
    // pair out.
    if (std::abs(static_cast<int>(a.size()) - static_cast<int>(b.size())) > most) return most + 1;
    // Three rows of the table: before is two rows back, which the transposition step needs.
    std::vector<int> before(b.size() + 1), previous(b.size() + 1), current(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) previous[j] = static_cast<int>(j);
    for (std::size_t i = 1; i <= a.size(); ++i) {
        current[0] = static_cast<int>(i);
        int best = current[0];
        for (std::size_t j = 1; j <= b.size(); ++j) {
            int cost = a[i - 1] == b[j - 1] ? 0 : 1;
            current[j] = std::min({previous[j] + 1, current[j - 1] + 1, previous[j - 1] + cost});
            // Adjacent swap, as in "hasu" against "haus", costs one edit instead of two
            // substitutions.
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                current[j] = std::min(current[j], before[j - 2] + 1);
            best = std::min(best, current[j]);
        }
        // Row minima never decrease from one row to the next, so once every cell exceeds most the
        // result cannot come back under it.
        if (best > most) return most + 1;
        std::swap(before, previous);
        std::swap(previous, current);
    }
    // After the final swap, previous holds the last row computed.
    return previous[b.size()];
}

// How many edits a correction of a word of this many bytes may make.
int mostEdits(std::size_t length) {
    // Words of 1 to 3 bytes are never corrected, 4 or 5 bytes allow one edit, and 6 or more allow
    // two.
    return length < 4 ? 0 : length < 6 ? 1 : 2;
}

}  // namespace

WordIndex::WordIndex(const std::vector<CatalogueRecord>& records)
    : WordIndex(SearchedColumns(records)) {}

WordIndex::WordIndex(const SearchedColumns& searched) {
    const std::size_t n = searched.size();
    rowTexts_.resize(n);
    authorIds_.resize(n);
    authorIdNull_.resize(n);

    // Words get ids in the order met first; sorted at the end.
    WordIds ids;
    // These views stay valid while ids grows, because unordered_map never moves its nodes; they
    // die with ids = WordIds() below.
    std::vector<std::string_view> wordOf;  // by first id: the key in ids
    std::vector<std::string> spellings;
    std::vector<std::uint32_t> rowWords;  // each row's, one row after another
    std::vector<std::uint32_t> rowWordStart;
    rowWordStart.reserve(n + 1);
    rowWordStart.push_back(0);
    std::vector<std::uint32_t> wordsOfRow;
    // The words of each distinct text, folded once however often it occurs.
    std::vector<std::uint32_t> textWords;
    std::vector<std::uint32_t> textWordStart{0};
    // Gives a first-seen folded word the next id and keeps its first original spelling for
    // display, then appends the id to textWords.
    auto addWords = [&](std::string_view text) {
        forEachWord(text, [&](std::string_view folded, std::string_view original) {
            auto it = ids.find(folded);
            if (it == ids.end()) {
                it = ids.emplace(std::string(folded), static_cast<std::uint32_t>(wordOf.size()))
                         .first;
                wordOf.push_back(it->first);
                spellings.emplace_back(original);
            }
            textWords.push_back(it->second);
        });
    };
    for (std::size_t row = 0; row < n; ++row) {
        wordsOfRow.clear();
        for (std::size_t which = 0; which <= kAuthorNameText; ++which) {
            std::optional<std::string_view> text = searched.texts[which].at(row);
            if (!text) {
                rowTexts_[row][which] = kNone;
                continue;
            }
            // The test below treats the returned number as new exactly when it equals the count of
            // texts added so far, so each distinct text is split into words only once.
            std::uint32_t number = rowTexts_[row][which] = texts_.add(*text);
            if (number + 1 == textWordStart.size()) {  // new
                addWords(*text);
                textWordStart.push_back(static_cast<std::uint32_t>(textWords.size()));
            }
            // Copies the words cached for that text number into this row's list.
            wordsOfRow.insert(wordsOfRow.end(), textWords.begin() + textWordStart[number],
                              textWords.begin() + textWordStart[number + 1]);
        }
        authorIds_[row] = searched.authorIds[row];
        authorIdNull_[row] = searched.authorIdNull[row] != 0;
        std::sort(wordsOfRow.begin(), wordsOfRow.end());
        // Each row lists a word once, however many of its columns hold it, so a posting list never
        // repeats a row.
        wordsOfRow.erase(std::unique(wordsOfRow.begin(), wordsOfRow.end()), wordsOfRow.end());
        rowWords.insert(rowWords.end(), wordsOfRow.begin(), wordsOfRow.end());
        rowWordStart.push_back(static_cast<std::uint32_t>(rowWords.size()));
    }
    // The per-text word cache is only needed during the row pass and is released here.
    texts_.finish();
    textWords = {};
    textWordStart = {};

    // The dictionary in byte order, the words renumbered to match.
    std::vector<std::uint32_t> byText(wordOf.size());
    for (std::uint32_t i = 0; i < byText.size(); ++i) byText[i] = i;
    // byText[i] is the first-seen id of the i-th word in byte order; newId inverts it.
    std::sort(byText.begin(), byText.end(),
              [&](std::uint32_t a, std::uint32_t b) { return wordOf[a] < wordOf[b]; });
    std::vector<std::uint32_t> newId(wordOf.size());
    wordStart_.reserve(wordOf.size() + 1);
    displayStart_.reserve(wordOf.size() + 1);
    // words_ and displays_ are concatenated strings; the start vectors get one extra end offset so
    // that word(id) can use id + 1.
    for (std::uint32_t i = 0; i < byText.size(); ++i) {
        newId[byText[i]] = i;
        wordStart_.push_back(static_cast<std::uint32_t>(words_.size()));
        words_ += wordOf[byText[i]];
        displayStart_.push_back(static_cast<std::uint32_t>(displays_.size()));
        displays_ += spellings[byText[i]];
    }
    wordStart_.push_back(static_cast<std::uint32_t>(words_.size()));
    displayStart_.push_back(static_cast<std::uint32_t>(displays_.size()));
    ids = WordIds();
    spellings = {};

    // Postings: count, then place, row by row so that each list ascends.
    postingStart_.assign(byText.size() + 1, 0);
    // Renumbers each row's words in place and counts the postings of word k in slot k + 1, so the
    // running sum below gives each list's start.
    for (std::uint32_t& id : rowWords) ++postingStart_[(id = newId[id]) + 1];
    for (std::size_t i = 1; i < postingStart_.size(); ++i) postingStart_[i] += postingStart_[i - 1];
    postings_.resize(rowWords.size());
    // next[k] is the next free slot of word k; filling rows in increasing order keeps each list
    // ascending.
    std::vector<std::uint32_t> next(postingStart_.begin(), postingStart_.end() - 1);
    for (std::size_t row = 0; row < n; ++row)
        for (std::uint32_t at = rowWordStart[row]; at < rowWordStart[row + 1]; ++at)
            postings_[next[rowWords[at]]++] = static_cast<std::int32_t>(row);
    rowWords = {};

    std::string padded;
    // The padding makes the first and last bytes of a word part of runs of their own, as nearWords
    // does for the typed word.
    wordTrigrams_ = TrigramPostings(byText.size(), [&](std::size_t id) {
        padded = " ";
        padded += word(static_cast<std::uint32_t>(id));
        padded += ' ';
        return std::string_view(padded);
    });

    // Suggestions: each distinct title and author name with a word once
    // (the titles first), with the number of titles holding it.
    for (bool author : {false, true}) {
        // Entries below titleEntries_ are titles, and those from here on are authors.
        if (author) titleEntries_ = static_cast<std::uint32_t>(entries_.size());
        // Declared inside the loop, so titles only merge with titles and authors only with authors
        // when they show the same text.
        std::unordered_map<std::string_view, std::uint32_t> byShown;  // names read differently
        for (std::size_t row = 0; row < n; ++row) {
            std::uint32_t text = rowTexts_[row][author ? kAuthorNameText : 0];
            if (text == kNone) continue;
            // The low bit keeps a title and an author name of the same text number apart.
            std::uint64_t key = std::uint64_t{text} << 1 | (author ? 1 : 0);
            auto it = entryOfText_.find(key);
            if (it == entryOfText_.end()) {
                std::string_view shown = texts_.text(text);
                if (author) shown = authorShown(shown);
                // Texts that fold to nothing get no entry, so entryOf later returns kNone for
                // them.
                if (foldText(shown).empty()) continue;
                auto [named, added] =
                    byShown.emplace(shown, static_cast<std::uint32_t>(entries_.size()));
                // Title entries keep the first row holding them, which entryText and titleId read;
                // author entries keep the text number.
                if (added) entries_.push_back({author ? text : static_cast<std::uint32_t>(row), 0});
                it = entryOfText_.emplace(key, named->second).first;
            }
            // Weight counts the rows whose title or author name shows this entry's text.
            ++entries_[it->second].weight;
        }
    }
    std::vector<std::pair<std::string, std::uint32_t>> folds;
    folds.reserve(entries_.size());
    for (std::uint32_t e = 0; e < entries_.size(); ++e)
        folds.emplace_back(foldText(entryText(e)), e);
    // Sorting the pairs orders by fold, then by entry number for equal folds, so each prefix's
    // entries form one contiguous run.
    std::sort(folds.begin(), folds.end());
    entriesByFold_.reserve(folds.size());
    weightsByFold_.reserve(folds.size());
    for (const auto& [fold, entry] : folds) {
        entriesByFold_.push_back(entry);
        weightsByFold_.push_back(entries_[entry].weight);
    }
    entries_.shrink_to_fit();
}

std::size_t WordIndex::memoryUsage() const {
    auto bytes = [](const auto& vector) { return vector.capacity() * sizeof(vector[0]); };
    // A node of the hash map: its key and value and the link, and a bucket.
    std::size_t map = entryOfText_.size() * 32 + entryOfText_.bucket_count() * 8;
    return texts_.memoryUsage() + bytes(rowTexts_) + bytes(authorIds_) +
           authorIdNull_.capacity() / 8 + words_.capacity() + bytes(wordStart_) +
           displays_.capacity() + bytes(displayStart_) + bytes(postingStart_) + bytes(postings_) +
           wordTrigrams_.memoryUsage() + bytes(entries_) + bytes(entriesByFold_) +
           bytes(weightsByFold_) + map;
}

std::string_view WordIndex::word(std::uint32_t id) const {
    // Precondition: id is below the word count, because wordStart_ holds one extra end offset.
    return std::string_view(words_).substr(wordStart_[id], wordStart_[id + 1] - wordStart_[id]);
}

std::string_view WordIndex::display(std::uint32_t id) const {
    return std::string_view(displays_).substr(displayStart_[id],
                                              displayStart_[id + 1] - displayStart_[id]);
}

std::uint32_t WordIndex::entryOf(std::uint32_t text, bool author) const {
    if (text == kNone) return kNone;
    // Uses the same key as the constructor, the text number shifted left with the author flag in
    // bit 0.
    auto it = entryOfText_.find(std::uint64_t{text} << 1 | (author ? 1 : 0));
    return it == entryOfText_.end() ? kNone : it->second;
}

std::string_view WordIndex::entryText(std::uint32_t entry) const {
    // A title entry goes from its row to that row's column 0 text; an author entry shows its
    // stored text, trimmed.
    if (entry < titleEntries_) return texts_.text(rowTexts_[entries_[entry].ref][0]);
    return authorShown(texts_.text(entries_[entry].ref));
}

// Writes the stored texts and author id back into record; a missing text or id resets the record's
// optional.
void WordIndex::fillRecord(std::size_t row, CatalogueRecord& record) const {
    auto texts = searchedTexts(record);
    for (std::size_t which = 0; which <= kAuthorNameText; ++which) {
        std::uint32_t text = rowTexts_[row][which];
        if (text == kNone)
            texts[which]->reset();
        else
            *texts[which] = std::string(texts_.text(text));
    }
    if (authorIdNull_[row])
        record.authorId.reset();
    else
        record.authorId = authorIds_[row];
}

std::pair<std::optional<std::int32_t>, std::optional<std::string_view>> WordIndex::author(
    std::size_t row) const {
    std::optional<std::int32_t> id;
    if (!authorIdNull_[row]) id = authorIds_[row];
    std::optional<std::string_view> name;
    if (rowTexts_[row][kAuthorNameText] != kNone)
        name = texts_.text(rowTexts_[row][kAuthorNameText]);
    return {id, name};
}

// Returns the ids of all dictionary words that begin with folded. Example: with words "haus",
// "hausboot", "hof" and folded "haus", the range is 0 to 2.
WordIndex::Range WordIndex::wordsBeginning(std::string_view folded) const {
    std::uint32_t count =
        static_cast<std::uint32_t>(wordStart_.empty() ? 0 : wordStart_.size() - 1);
    std::uint32_t low = 0, high = count;
    while (low < high) {  // the first word not below folded
        std::uint32_t middle = low + (high - low) / 2;
        if (word(middle) < folded)
            low = middle + 1;
        else
            high = middle;
    }
    Range range{low, low, 0};
    high = count;
    // Words beginning with folded follow the lower bound in one contiguous run, so a second search
    // finds where that run ends.
    while (range.last < high) {  // the first word past those beginning with it
        std::uint32_t middle = range.last + (high - range.last) / 2;
        if (word(middle).starts_with(folded))
            range.last = middle + 1;
        else
            high = middle;
    }
    // Sums the lengths of the lists, so a row holding two of the words counts twice.
    range.postings = postingStart_[range.last] - postingStart_[range.first];
    return range;
}

void WordIndex::keepRowsWithWordIn(std::vector<std::int32_t>& rows, const Range& range) const {
    // A single list is already ascending and free of repeats, so it can be used in place without a
    // copy.
    if (range.last - range.first == 1) {
        keepRowsIn(rows, postings_.data() + postingStart_[range.first],
                   postings_.data() + postingStart_[range.last]);
        return;
    }
    std::vector<std::int32_t> holding = rowsOf(range);
    keepRowsIn(rows, holding.data(), holding.data() + holding.size());
}

std::vector<std::int32_t> WordIndex::rowsOf(const Range& range) const {
    const std::int32_t* begin = postings_.data() + postingStart_[range.first];
    const std::int32_t* end = postings_.data() + postingStart_[range.last];
    if (range.last - range.first == 1) return std::vector<std::int32_t>(begin, end);
    // Many lists: a bitmap of the rows where they are long, else sorted.
    if (range.postings * 16 < rows()) {
        std::vector<std::int32_t> rows(begin, end);
        std::sort(rows.begin(), rows.end());
        rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
        return rows;
    }
    // Reading the set bits low to high yields every row once, in ascending order.
    std::vector<std::uint64_t> marked((rows() + 63) / 64);
    for (const std::int32_t* at = begin; at != end; ++at)
        marked[static_cast<std::size_t>(*at) / 64] |= std::uint64_t{1} << (*at % 64);
    std::vector<std::int32_t> rows;
    for (std::size_t word = 0; word < marked.size(); ++word)
        for (std::uint64_t bits = marked[word]; bits; bits &= bits - 1)
            rows.push_back(static_cast<std::int32_t>(
                word * 64 + static_cast<std::size_t>(__builtin_ctzll(bits))));
    return rows;
}

// The ranges of the words, the one with the fewest rows first; none when a
// word begins no word.
std::vector<WordIndex::Range> WordIndex::rangesOf(
    const std::vector<std::string>& foldedWords) const {
    // A word that begins another word of the term asks for nothing more
    // (and a term of many repeated words costs no more than one).
    std::vector<std::string> words = foldedWords;
    std::sort(words.begin(), words.end());
    words.erase(std::unique(words.begin(), words.end()), words.end());
    // In sorted order, any word that begins with words[i + 1] also begins with words[i]. The
    // shorter word adds no restriction, so it is blanked.
    for (std::size_t i = 0; i + 1 < words.size(); ++i)
        if (words[i + 1].starts_with(words[i])) words[i].clear();
    std::erase_if(words, [](const std::string& word) { return word.empty(); });
    std::vector<Range> ranges;
    for (const std::string& folded : words) {
        Range range = wordsBeginning(folded);
        // The words must all be present, so one prefix that begins no word means no row can match.
        if (range.first == range.last) return {};
        ranges.push_back(range);
    }
    // Ascending by postings, so rowsWithAll starts from the smallest list.
    std::sort(ranges.begin(), ranges.end(),
              [](const Range& a, const Range& b) { return a.postings < b.postings; });
    return ranges;
}

std::vector<std::int32_t> WordIndex::rowsWithAll(
    const std::vector<std::string>& foldedWords) const {
    // No words: every row matches, in ascending order.
    if (foldedWords.empty()) {
        std::vector<std::int32_t> all(rows());
        for (std::size_t row = 0; row < all.size(); ++row)
            all[row] = static_cast<std::int32_t>(row);
        return all;
    }
    std::vector<Range> ranges = rangesOf(foldedWords);
    if (ranges.empty()) return {};
    // The rows of the rarest word, narrowed by the others.
    std::vector<std::int32_t> rows = rowsOf(ranges.front());
    // Stops early once nothing is left to narrow.
    for (std::size_t i = 1; i < ranges.size() && !rows.empty(); ++i)
        keepRowsWithWordIn(rows, ranges[i]);
    return rows;
}

std::vector<Suggestion> WordIndex::suggestions(std::string_view typed, std::size_t most,
                                               const std::vector<std::int32_t>& ids) const {
    std::string folded = foldText(typed);
    // A single folded byte would make the prefix range too large to weigh.
    if (folded.size() < 2 || most == 0) return {};
    // The more titles a text has, the earlier; then in the order found.
    struct Found {
        std::uint32_t entry;
        std::uint32_t weight;
        std::size_t place;
    };
    // Keeps the best most of those offered, best first: one pass, no list
    // of all of them (a range of two letters holds a tenth of the titles).
    auto offer = [most](std::vector<Found>& best, const Found& found) {
        // Keeps best sorted by descending weight; a newcomer goes in front of the first lighter
        // entry, so equal weights stay in the order offered.
        if (best.size() == most && best.back().weight >= found.weight) return;
        auto at = std::find_if(best.begin(), best.end(),
                               [&](const Found& b) { return b.weight < found.weight; });
        best.insert(at, found);
        if (best.size() > most) best.pop_back();
    };
    // Those that begin with it: one range of the sorted folds, weighed
    // whole (the weights lie in the same order).
    auto foldOf = [this](std::uint32_t entry) { return foldText(entryText(entry)); };
    // Both searches refold the entries they probe, which relies on entriesByFold_ being sorted by
    // fold.
    auto from = std::partition_point(entriesByFold_.begin(), entriesByFold_.end(),
                                     [&](std::uint32_t e) { return foldOf(e) < folded; });
    auto to = std::partition_point(from, entriesByFold_.end(),
                                   [&](std::uint32_t e) { return foldOf(e).starts_with(folded); });
    std::vector<Found> starting;
    for (auto it = from; it != to; ++it) {
        auto place = static_cast<std::size_t>(it - entriesByFold_.begin());
        offer(starting, {*it, weightsByFold_[place], place});
    }

    // Then those in which a later word begins with it: among the rows of
    // the rarest of its words, the first thousand, until enough are found.
    std::vector<Found> inside;
    std::vector<std::string> typedWords;
    forEachWord(typed,
                [&](std::string_view word, std::string_view) { typedWords.emplace_back(word); });
    std::vector<Range> ranges = rangesOf(typedWords);
    // The inner search runs only when prefix matches leave free places and every typed word begins
    // some dictionary word.
    if (starting.size() < most && !ranges.empty()) {
        constexpr std::size_t kMostRowsChecked = 1000;
        const std::size_t enough = 4 * most;
        std::unordered_set<std::uint32_t> seen;
        for (const Found& found : starting) seen.insert(found.entry);
        std::string blankFolded = " " + folded;
        std::size_t foundInside = 0;
        auto check = [&](std::uint32_t entry) {
            if (entry == kNone || !seen.insert(entry).second) return;
            std::string fold = " " + foldOf(entry);
            // Searching from offset 1 with the leading blank only finds folded at the start of a
            // later word; matches at the very start were already offered above.
            if (fold.find(blankFolded, 1) != std::string::npos)
                offer(inside, {entry, entries_[entry].weight, foundInside++});
        };
        // At most 1000 postings of the rarest range are read, and the walk stops once 4 * most
        // entries have matched.
        std::uint32_t end = std::min<std::uint32_t>(
            postingStart_[ranges.front().last],
            postingStart_[ranges.front().first] + static_cast<std::uint32_t>(kMostRowsChecked));
        for (std::uint32_t at = postingStart_[ranges.front().first];
             at < end && foundInside < enough; ++at) {
            auto row = static_cast<std::size_t>(postings_[at]);
            check(entryOf(rowTexts_[row][0], false));
            check(entryOf(rowTexts_[row][kAuthorNameText], true));
        }
    }

    std::vector<Suggestion> suggestions;
    std::unordered_set<std::string_view> texts;
    // Prefix matches come before inner matches, and a text already suggested is skipped even when
    // it comes as the other kind.
    for (const std::vector<Found>* group : {&starting, &inside}) {
        for (const Found& found : *group) {
            if (suggestions.size() == most) break;
            std::string_view text = entryText(found.entry);
            if (!texts.insert(text).second) continue;
            Suggestion suggestion;
            bool title = found.entry < titleEntries_;
            suggestion.kind = title ? Suggestion::Kind::Title : Suggestion::Kind::Author;
            suggestion.text = std::string(text);
            // ids is indexed by row, so it must hold an element for every row that has a title
            // entry.
            if (title) suggestion.titleId = ids[entries_[found.entry].ref];
            suggestions.push_back(std::move(suggestion));
        }
    }
    return suggestions;
}

std::vector<WordIndex::Near> WordIndex::nearWords(std::string_view folded) const {
    int most = mostEdits(folded.size());
    if (most == 0) return {};
    std::string padded = " " + std::string(folded) + " ";
    std::vector<std::string_view> runs;
    for (std::size_t at = 0; at + 3 <= padded.size(); ++at)
        runs.push_back(std::string_view(padded).substr(at, 3));
    std::sort(runs.begin(), runs.end());
    runs.erase(std::unique(runs.begin(), runs.end()), runs.end());
    // Each edit changes at most three runs of three bytes.
    int needed = std::max(1, static_cast<int>(runs.size()) - 3 * most);
    std::unordered_map<std::uint32_t, int> shared;
    for (std::string_view run : runs) {
        auto [begin, end] = wordTrigrams_.rowsHolding(run);
        for (const std::int32_t* at = begin; at != end; ++at)
            ++shared[static_cast<std::uint32_t>(*at)];
    }
    std::vector<Near> near;
    for (const auto& [id, count] : shared) {
        if (count < needed) continue;
        std::string_view candidate = word(id);
        // Words that begin with the typed word are skipped here, because wordsBeginning already
        // reaches them.
        if (candidate.starts_with(folded)) continue;  // the word itself finds it
        int distance = editDistance(folded, candidate, most);
        if (distance <= most) near.push_back({id, distance});
    }
    return near;
}

std::vector<std::string> WordIndex::corrections(std::string_view term, std::size_t most) const {
    struct Word {
        std::string folded;
        std::size_t at = 0;  // in the term
        std::size_t size = 0;
    };
    std::vector<Word> words;
    forEachWord(term, [&](std::string_view folded, std::string_view original) {
        words.push_back({std::string(folded),
                         static_cast<std::size_t>(original.data() - term.data()), original.size()});
    });
    // At most 8 words, and with them 2 choices each, bound the product below at 256 combinations.
    if (words.empty() || most == 0 || words.size() > 8) return {};

    // The choices of each word: itself where a word begins with it, and the
    // closest catalogue words, the more frequent first.
    struct Choice {
        std::string folded;
        std::string shown;  // empty: as typed
        int distance = 0;
        double weight = 0;  // log of the titles holding it
    };
    // Keeps the product small: 2 words give at most 16 combinations and 4 words give at most 81.
    std::size_t perWord = words.size() <= 2 ? 4 : words.size() <= 4 ? 3 : 2;
    std::vector<std::vector<Choice>> choices;
    for (const Word& word : words) {
        std::vector<Choice> options;
        Range range = wordsBeginning(word.folded);
        if (range.first != range.last)
            options.push_back({word.folded, "", 0, std::log(1.0 + range.postings)});
        std::vector<Near> near = nearWords(word.folded);
        auto titles = [this](std::uint32_t id) {
            return postingStart_[id + 1] - postingStart_[id];
        };
        // Fewest edits first, then the word held by more rows.
        std::sort(near.begin(), near.end(), [&](const Near& a, const Near& b) {
            return a.distance != b.distance ? a.distance < b.distance
                                            : titles(a.word) > titles(b.word);
        });
        for (std::size_t i = 0; i < near.size() && options.size() < perWord; ++i)
            options.push_back({std::string(this->word(near[i].word)),
                               std::string(display(near[i].word)), near[i].distance,
                               std::log(1.0 + titles(near[i].word))});
        // One word with no choice at all means no correction can be built for the term.
        if (options.empty()) return {};
        choices.push_back(std::move(options));
    }

    // Every combination but the term itself, the fewest edits first, then
    // the more frequent words; each kept when it finds titles.
    struct Combination {
        std::vector<std::size_t> pick;
        int distance = 0;
        double weight = 0;
    };
    // Starts with one empty combination and extends every combination by each choice of the next
    // word.
    std::vector<Combination> combinations(1);
    for (const std::vector<Choice>& options : choices) {
        std::vector<Combination> longer;
        for (const Combination& combination : combinations)
            for (std::size_t i = 0; i < options.size(); ++i) {
                Combination next = combination;
                next.pick.push_back(i);
                next.distance += options[i].distance;
                next.weight += options[i].weight;
                longer.push_back(std::move(next));
            }
        combinations = std::move(longer);
    }
    std::sort(combinations.begin(), combinations.end(),
              [](const Combination& a, const Combination& b) {
                  return a.distance != b.distance ? a.distance < b.distance : a.weight > b.weight;
              });
    std::vector<std::string> corrected;
    constexpr std::size_t kMostTried = 64;
    std::size_t tried = 0;
    for (const Combination& combination : combinations) {
        // Distance 0 means every word is kept as typed, which is the term itself.
        if (combination.distance == 0) continue;
        // At most 64 combinations are checked against the index, whether or not they find rows.
        if (corrected.size() == most || ++tried > kMostTried) break;
        std::vector<std::string> folded;
        for (std::size_t w = 0; w < words.size(); ++w)
            folded.push_back(choices[w][combination.pick[w]].folded);
        // A combination is kept only if some row holds all of its words.
        if (rowsWithAll(folded).empty()) continue;
        std::string text;
        std::size_t copied = 0;
        for (std::size_t w = 0; w < words.size(); ++w) {
            const Choice& choice = choices[w][combination.pick[w]];
            // Keeps the original text between and around the words, and swaps in only the chosen
            // word's stored spelling.
            text.append(term.substr(copied, words[w].at - copied));
            text += choice.shown.empty() ? std::string(term.substr(words[w].at, words[w].size))
                                         : choice.shown;
            copied = words[w].at + words[w].size;
        }
        text.append(term.substr(copied));
        if (std::find(corrected.begin(), corrected.end(), text) == corrected.end())
            corrected.push_back(std::move(text));
    }
    return corrected;
}

// Checks a single record against the folded words as prefixes. One of the record's words may
// satisfy several typed words, and the check returns as soon as none is missing.
bool holdsAllWords(const CatalogueRecord& record, const std::vector<std::string>& foldedWords) {
    if (foldedWords.empty()) return true;
    std::vector<bool> found(foldedWords.size());
    std::size_t missing = foldedWords.size();
    for (const auto* field : searchedTexts(record)) {
        if (!*field) continue;
        forEachWord(**field, [&](std::string_view folded, std::string_view) {
            for (std::size_t i = 0; i < foldedWords.size(); ++i)
                if (!found[i] && folded.starts_with(foldedWords[i])) {
                    found[i] = true;
                    --missing;
                }
        });
        if (missing == 0) return true;
    }
    return false;
}

}  // namespace data

// The search over every field, the suggestions and the corrections against
// plain references: generated catalogues with umlauts and their spellings,
// ß, apostrophes, hyphens, empty and NULL fields, equal titles and codes;
// every term compared with a pass over all titles that checks each word of
// the term against each word of each field, in every order. Once in memory
// over many catalogues, once read from a real database by the index (the
// reference then reads the same rows itself), and after another connection
// renamed an author and changed a title.
#include <gtest/gtest.h>

#include <random>
#include <set>

#include "common/upper_case.h"
#include "data/fold_text.h"
#include "data/like_pattern.h"
#include "index_fixture.h"

namespace indextest {
namespace {

// Pieces the generator joins into fields and terms: the same names in umlaut, spelt-out and
// capitalised forms, ß beside SS, apostrophes and hyphens inside words and alone, a blank, an
// empty piece, multibyte symbols, and short starts such as "an" beside "Anfang" and "Andromeda".
const std::vector<std::string> kPieces = {"Müller",  "Mueller",   "MULLER",     "Straße",
                                          "STRASSE", "strasse",   "Grimm's",    "Baden-Württemberg",
                                          "Kinder",  "Bullerbü",  "Astronomie", "Geschichte",
                                          "der",     "l'été",     "Œuvre",      "Quelle",
                                          "Bauer",   "ß",         "ä",          "-",
                                          "'",       " ",         "",           "x",
                                          "Ärger",   "Öl",        "über",       "Zoë",
                                          "1984",    "😀",         "€",          "an",
                                          "Anfang",  "Andromeda", "O'Brien",    "Rock'n'Roll",
                                          "e"};
// ISBN and barcode values: NULL, empty, a code with trailing blanks that still matches "123", and
// the same letters in two cases.
const std::vector<std::optional<std::string>> kCodes = {
    std::nullopt, "", "123", "123  ", "ABC", "abc", "9783161484100"};
// Last and first names; the list shows "Last, First" with '' for a NULL.
const std::vector<std::pair<std::optional<std::string>, std::optional<std::string>>> kAuthors = {
    {"Lindgren", "Astrid"}, {"Müller", "Hans"},           {"Mueller", std::nullopt},
    {std::nullopt, "Anna"}, {std::nullopt, std::nullopt}, {"O'Brien", "Flann"},
    {"Weiß-Groß", "Käthe"}};

// Formats an author as the result list shows it: {std::nullopt, "Anna"} becomes ", Anna" and two
// NULLs become ", ".
std::string shownAuthor(std::size_t author) {
    return kAuthors[author].first.value_or("") + ", " + kAuthors[author].second.value_or("");
}

// Seeded random source for catalogues and terms; the same seed gives the same records and terms,
// so a failing seed can be rerun.
class Generator {
  public:
    explicit Generator(unsigned seed) : random_(seed) {}

    // Uniform integer from 0 to n-1 inclusive, so below(2) gives 0 or 1.
    int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }
    // chance(10) is true for below(100) values 0 to 9, ten in a hundred.
    bool chance(int percent) { return below(100) < percent; }
    template <class T>
    const T& pick(const std::vector<T>& from) {
        // Picks a uniformly random element; from must not be empty.
        return from[static_cast<std::size_t>(below(static_cast<int>(from.size())))];
    }

    std::string text(int mostPieces) {
        std::string text;
        // Between none and mostPieces pieces, so the text may be empty; later pieces are joined by
        // a blank (70 in 100), a comma and blank (15) or nothing (15), and joining with nothing
        // fuses two pieces into one word.
        for (int i = below(mostPieces + 1); i > 0; --i) {
            if (!text.empty()) text += chance(70) ? " " : chance(50) ? ", " : "";
            text += pick(kPieces);
        }
        return text;
    }
    std::optional<std::string> optionalText(int mostPieces, int nullPercent) {
        // nullPercent in a hundred fields are NULL; the others may still be empty text.
        if (chance(nullPercent)) return std::nullopt;
        return text(mostPieces);
    }

    // A catalogue's titles: ids with gaps, equal titles now and then.
    std::vector<data::CatalogueRecord> records(int count) {
        std::vector<data::CatalogueRecord> records;
        for (int i = 0; i < count; ++i) {
            data::CatalogueRecord record;
            // Ids rise with gaps and never repeat: i = 0 gives 1 or 2, i = 1 gives 4 or 5, i = 2
            // gives 7 or 8.
            record.id = 3 * i + 1 + below(2);
            record.title =
                chance(10) && !records.empty() ? pick(records).title : optionalText(4, 8);
            // upperTitle follows the title and stays unset for a NULL title.
            if (record.title) record.upperTitle = common::upperCase(*record.title);
            record.subtitle = optionalText(3, 50);
            record.subtitle2 = optionalText(2, 80);
            record.keywords = optionalText(4, 30);
            record.subject = optionalText(1, 30);
            record.isbn = pick(kCodes);
            record.barcode = pick(kCodes);
            // 85 in 100 titles get an author id.
            if (!chance(15)) {
                auto author =
                    static_cast<std::size_t>(below(static_cast<int>(kAuthors.size()) + 1));
                // Ids are the list index plus one, the same ids fillCatalogue gives the Authors
                // rows.
                record.authorId = static_cast<std::int32_t>(author + 1);
                // An id no author has: the list shows ", " as without one.
                record.authorName = author < kAuthors.size() ? shownAuthor(author) : ", ";
            } else {
                // The same ", " the database query builds from a missing join, so generated and
                // database references agree.
                record.authorName = ", ";
            }
            records.push_back(std::move(record));
        }
        return records;
    }

    // Terms of one to three parts: pieces, starts of the words of the
    // fields (as written, folded or with umlauts spelt out), codes.
    std::string term(const std::vector<data::CatalogueRecord>& records) {
        std::string term;
        // One to three parts: a piece or a code in two of five cases (a NULL code becomes "x"),
        // the start of a field's word in three of five; one join in five uses two blanks, which
        // matching must treat like one.
        for (int i = 1 + below(3); i > 0; --i) {
            std::string part;
            switch (below(5)) {
                case 0:
                    part = pick(kPieces);
                    break;
                case 1:
                    part = pick(kCodes).value_or("x");
                    break;
                default:
                    part = wordStart(pick(records));
                    break;
            }
            if (!term.empty()) term += chance(80) ? " " : "  ";
            term += part;
        }
        return term;
    }

  private:
    std::string wordStart(const data::CatalogueRecord& record) {
        // Starts are drawn from the title, subtitle, keywords and shown author name only; the
        // reference still searches all fields.
        const std::optional<std::string>* fields[] = {&record.title, &record.subtitle,
                                                      &record.keywords, &record.authorName};
        const auto& field = *fields[below(4)];
        // A NULL field gives this fixed word instead, so the part is never empty.
        if (!field) return "Astronmie";
        std::vector<std::string> words;
        data::forEachWord(*field, [&](auto, auto original) { words.emplace_back(original); });
        // A field that yields no words gives "-" as the part.
        if (words.empty()) return "-";
        std::string word = pick(words);
        // Whole characters only: cut before a continuation byte.
        auto length = static_cast<std::size_t>(1 + below(static_cast<int>(word.size())));
        while (length < word.size() && (static_cast<unsigned char>(word[length]) & 0xC0) == 0x80)
            ++length;
        word.resize(length);
        // Half the starts stay as written, a quarter are folded and a quarter upper-cased, so the
        // search must match all three forms.
        switch (below(4)) {
            case 0:
                return data::foldText(word);
            case 1:
                return common::upperCase(word);
            default:
                return word;
        }
    }

    std::mt19937 random_;
};

// The plain reference: each part of the term (between blanks) is the
// title's ISBN or barcode, trailing blanks ignored, or each of its words
// begins a word of a field.
class Reference {
  public:
    // One title as the reference sees it: the searched fields in a fixed order, plus the two
    // codes, which only match as a whole part.
    struct Title {
        std::int32_t id = 0;
        std::vector<std::optional<std::string>> fields;  // with the author's name
        std::optional<std::string> isbn;
        std::optional<std::string> barcode;
    };

    // Folds every word of every non-NULL field once up front; words_ runs parallel to titles_ by
    // index.
    explicit Reference(std::vector<Title> titles) : titles_(std::move(titles)) {
        for (const Title& title : titles_) {
            std::vector<std::string> words;
            for (const auto& field : title.fields) {
                if (!field) continue;
                data::forEachWord(*field, [&](auto folded, auto) { words.emplace_back(folded); });
            }
            words_.push_back(std::move(words));
        }
    }

    // This field order makes fields[0] the title and fields[5] the shown author name, which
    // suggestible() relies on and readReference keeps.
    static Reference of(const std::vector<data::CatalogueRecord>& records) {
        std::vector<Title> titles;
        for (const auto& r : records)
            titles.push_back(
                {r.id,
                 {r.title, r.subtitle, r.subtitle2, r.keywords, r.subject, r.authorName},
                 r.isbn,
                 r.barcode});
        return Reference(std::move(titles));
    }

    std::set<std::int32_t> matches(std::string_view term) const {
        std::vector<std::string> parts;
        std::string part;
        // Splits on blanks and tabs; the appended blank flushes the last part and runs of blanks
        // make no empty parts, so "123  x" gives "123" and "x". An empty or blank term gives no
        // parts, and all_of over none matches every title.
        for (char c : std::string(term) + " ") {
            if (c != ' ' && c != '\t') {
                part += c;
            } else if (!part.empty()) {
                parts.push_back(part);
                part.clear();
            }
        }
        std::set<std::int32_t> ids;
        for (std::size_t t = 0; t < titles_.size(); ++t) {
            bool all = std::all_of(parts.begin(), parts.end(), [&](const std::string& part) {
                auto equal = [&](const std::optional<std::string>& code) {
                    return code && data::equalsPadded(*code, part);
                };
                // A part equal to either code matches on its own, trailing blanks ignored, so
                // "123" finds the code "123  ".
                if (equal(titles_[t].isbn) || equal(titles_[t].barcode)) return true;
                bool every = true;
                // Otherwise every folded word of the part must begin some folded word of the
                // title, in any field and any order; a part that yields no words leaves every
                // true.
                data::forEachWord(part, [&](std::string_view wanted, auto) {
                    every = every && std::any_of(words_[t].begin(), words_[t].end(),
                                                 [&](const std::string& word) {
                                                     return word.starts_with(wanted);
                                                 });
                });
                return every;
            });
            if (all) ids.insert(titles_[t].id);
        }
        return ids;
    }

    // The texts a suggestion may be: titles and authors' names as shown.
    std::set<std::string> suggestible() const {
        std::set<std::string> texts;
        for (const Title& title : titles_) {
            if (title.fields[0]) texts.insert(*title.fields[0]);
            if (title.fields[5]) {
                std::string name = *title.fields[5];
                while (!name.empty() && (name.back() == ' ' || name.back() == ',')) name.pop_back();
                while (!name.empty() && (name.front() == ' ' || name.front() == ','))
                    name.erase(0, 1);
                texts.insert(name);
            }
        }
        return texts;
    }

  private:
    std::vector<Title> titles_;
    std::vector<std::vector<std::string>> words_;
};

// The matching ids in the snapshot's order of the column (which the title
// search's tests hold to the database's), reversed for descending.
std::vector<std::int32_t> inOrder(const data::CatalogueSnapshot& snapshot,
                                  const std::set<std::int32_t>& ids, data::SortColumn column,
                                  bool descending) {
    std::vector<std::int32_t> ordered;
    // Filters the snapshot's own order for the column, so the expected list does not depend on how
    // the orders were built.
    for (std::int32_t id : snapshot.orderedIds(column))
        if (ids.count(id)) ordered.push_back(id);
    if (descending) std::reverse(ordered.begin(), ordered.end());
    return ordered;
}

// Every term in every order; then the suggestions and the corrections.
void expectSnapshotMatchesReference(const data::CatalogueSnapshot& snapshot,
                                    const Reference& reference,
                                    const std::vector<std::string>& terms) {
    for (const std::string& term : terms) {
        std::set<std::int32_t> expected = reference.matches(term);
        // Each term is checked for every sort column in both directions; the ASSERT stops at the
        // first mismatch so one wrong term does not flood the output.
        for (std::size_t c = 0; c < data::kSortColumnCount; ++c) {
            for (bool descending : {false, true}) {
                auto column = static_cast<data::SortColumn>(c);
                ASSERT_EQ(*snapshot.findEveryField(term, column, descending),
                          inOrder(snapshot, expected, column, descending))
                    << "term '" << term << "' column " << c << (descending ? " DESC" : " ASC");
            }
        }
    }
    std::set<std::string> suggestible = reference.suggestible();
    for (const std::string& term : terms) {
        std::vector<data::Suggestion> suggestions = snapshot.suggestions(term, 8);
        std::string folded = data::foldText(term);
        EXPECT_LE(suggestions.size(), 8u);
        // A term folding to fewer than two bytes, such as "a", "e" or "", gets no suggestions.
        if (folded.size() < 2) {
            EXPECT_TRUE(suggestions.empty()) << term;
        }
        std::set<std::string> texts;
        for (const data::Suggestion& suggestion : suggestions) {
            // Each suggestion must be a title or shown author name, appear once, and hold the
            // folded term at its start or after a blank, so "kinder" is found after the blank
            // before the folded "Kinder".
            EXPECT_TRUE(suggestible.count(suggestion.text)) << suggestion.text;
            EXPECT_TRUE(texts.insert(suggestion.text).second) << "twice: " << suggestion.text;
            std::string fold = " " + data::foldText(suggestion.text);
            EXPECT_NE(fold.find(" " + folded), std::string::npos)
                << suggestion.text << " for " << term;
            // A title suggestion's id must be in the snapshot.
            if (suggestion.kind == data::Suggestion::Kind::Title) {
                EXPECT_TRUE(snapshot.contains(suggestion.titleId));
            }
        }
        // What begins with the typed text comes first.
        bool starts = true;
        // Once a suggestion does not begin with the folded term, none after it may.
        for (const data::Suggestion& suggestion : suggestions) {
            bool begins = data::foldText(suggestion.text).starts_with(folded);
            EXPECT_FALSE(begins && !starts) << suggestion.text << " after one that does not begin";
            starts = starts && begins;
        }
        // At most three corrections, each unlike the term and matching at least one title of the
        // reference.
        for (const std::string& corrected : snapshot.corrections(term, 3)) {
            EXPECT_NE(corrected, term);
            EXPECT_FALSE(reference.matches(corrected).empty()) << corrected << " for " << term;
        }
    }
}

TEST(EveryFieldSearch, MatchesAPassOverAllTitlesOnGeneratedCatalogues) {
    // Twelve seeds; those divisible by three (3, 6, 9 and 12) build an empty catalogue, so
    // searching with no titles is covered.
    for (unsigned seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        Generator generate(seed);
        std::vector<data::CatalogueRecord> records = generate.records(seed % 3 == 0 ? 0 : 300);
        data::SortOrders orders;
        std::mt19937 shuffle(seed);
        // Each sort order gets its own shuffle of all ids, so the orders are arbitrary and the
        // expected order is read back from the snapshot.
        for (auto& order : orders) {
            for (const auto& record : records) order.push_back(record.id);
            std::shuffle(order.begin(), order.end(), shuffle);
        }
        data::CatalogueSnapshot snapshot(records, orders);
        // Fixed terms cover blanks and lone punctuation, one name in each spelling, ß against ss,
        // apostrophes and hyphens, a code with and without a second part, word order, and terms
        // that match nothing.
        std::vector<std::string> terms = {"",
                                          " ",
                                          "-",
                                          "'",
                                          "muller",
                                          "müller",
                                          "MUELLER",
                                          "strasse",
                                          "straße",
                                          "grimm",
                                          "grimms",
                                          "Grimm's",
                                          "baden-württemberg",
                                          "württ",
                                          "e",
                                          "123",
                                          "123 x",
                                          "abc",
                                          "lindgren astrid",
                                          "astrid LINDGREN",
                                          "zzz",
                                          "müller mueller MULLER mull",
                                          "an anfang a"};
        // Generated terms need records to draw from, so empty catalogues get only the fixed terms.
        for (int i = 0; i < 60 && !records.empty(); ++i) terms.push_back(generate.term(records));
        expectSnapshotMatchesReference(snapshot, Reference::of(records), terms);
        // The fields come back as they went in, for a refresh to start from.
        std::vector<data::CatalogueRecord> back = snapshot.records();
        ASSERT_EQ(back.size(), records.size());
        // Records come back in the order they went in, compared index by index.
        for (std::size_t i = 0; i < back.size(); ++i) {
            EXPECT_EQ(back[i].title, records[i].title);
            EXPECT_EQ(back[i].subtitle2, records[i].subtitle2);
            EXPECT_EQ(back[i].keywords, records[i].keywords);
            EXPECT_EQ(back[i].subject, records[i].subject);
            EXPECT_EQ(back[i].authorId, records[i].authorId);
            EXPECT_EQ(back[i].authorName, records[i].authorName);
        }
    }
}

TEST(EveryFieldSearch, SuggestsAndCorrectsFromTheCataloguesOwnWords) {
    // Builds a title with only id, title and shown author name; every other field stays unset.
    auto record = [](std::int32_t id, const char* title, const char* author) {
        data::CatalogueRecord record;
        record.id = id;
        record.title = title;
        record.authorName = author;
        return record;
    };
    std::vector<data::CatalogueRecord> records = {
        record(1, "Astronomie für Kinder", "Lindgren, Astrid"),
        record(2, "Die Kinder aus Bullerbü", "Lindgren, Astrid"),
        record(3, "Die Kinder aus Bullerbü", "Lindgren, Astrid"),
        record(4, "Geschichte der Astronomie", "Müller, Hans"),
        record(5, "Straßen der Stadt", ", ")};
    data::SortOrders orders;
    for (auto& order : orders)
        for (const auto& r : records) order.push_back(r.id);
    data::CatalogueSnapshot snapshot(records, orders);

    auto texts = [&](std::string_view typed) {
        std::vector<std::string> texts;
        for (const auto& suggestion : snapshot.suggestions(typed, 8))
            texts.push_back(suggestion.text);
        return texts;
    };
    EXPECT_EQ(texts("lind"), std::vector<std::string>{"Lindgren, Astrid"});
    EXPECT_EQ(texts("kinder"),
              (std::vector<std::string>{"Die Kinder aus Bullerbü", "Astronomie für Kinder"}));
    // Case is ignored and a term of several words matches across blanks; the two equal titles 2
    // and 3 give one suggestion.
    EXPECT_EQ(texts("DIE KINDER AUS B"), std::vector<std::string>{"Die Kinder aus Bullerbü"});
    EXPECT_EQ(texts("strasse"), std::vector<std::string>{"Straßen der Stadt"});
    EXPECT_EQ(texts("astro"),
              (std::vector<std::string>{"Astronomie für Kinder", "Geschichte der Astronomie"}));
    // "a" is too short and "qq" begins no word of the catalogue.
    EXPECT_TRUE(texts("a").empty());
    EXPECT_TRUE(texts("qq").empty());
    // Of the two titles with the same text, the suggestion points to id 2.
    EXPECT_EQ(snapshot.suggestions("bullerbü", 8).at(0).titleId, 2);

    // Each misspelt word is replaced by a catalogue word while the other words keep their place.
    EXPECT_EQ(snapshot.corrections("Astronmie", 3), std::vector<std::string>{"Astronomie"});
    EXPECT_EQ(snapshot.corrections("Kindr Astronmie", 3),
              std::vector<std::string>{"Kinder Astronomie"});
    EXPECT_EQ(snapshot.corrections("Mülller", 3), std::vector<std::string>{"Müller"});
    // A word with no counterpart among the catalogue's words, and an empty term, give no
    // corrections.
    EXPECT_TRUE(snapshot.corrections("Quantenfeldtheorie", 3).empty());
    EXPECT_TRUE(snapshot.corrections("", 3).empty());
    // Both words are there, never together: one of them is changed.
    for (const std::string& corrected : snapshot.corrections("Bullerbü Stadt", 3))
        EXPECT_FALSE(snapshot.findEveryField(corrected, data::SortColumn::Title, false)->empty());
}

// The titles, fields and codes as the database gives them, with the
// author's name as the result list shows it.
// A picture whose word index is still being built answers by a pass over
// its records; a refresh's overlay (titles rewritten, deleted, added) is
// searched with the base, and suggestions and corrections leave out what
// the overlay hid.
TEST(EveryFieldSearch, APictureStillBuildingAndOneWithAnOverlayAnswerAsAWholeBuild) {
    // Four seeds; each builds a snapshot without word index, checks it, adds the indexes, then
    // applies an overlay and checks the result.
    for (unsigned seed = 1; seed <= 4; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        Generator generate(seed);
        std::vector<data::CatalogueRecord> records = generate.records(300);
        data::SortOrders orders;
        for (auto& order : orders)
            for (const auto& record : records) order.push_back(record.id);
        std::vector<std::string> terms = {"", "müller", "lindgren astrid", "strasse", "e"};
        for (int i = 0; i < 30; ++i) terms.push_back(generate.term(records));

        // Postings::Later builds the snapshot without its word index; searches must still give the
        // reference's answer, while corrections stay empty until addIndexes.
        auto building = std::make_shared<data::CatalogueSnapshot>(
            records, orders, data::CatalogueSnapshot::Postings::Later);
        Reference before = Reference::of(records);
        for (const std::string& term : terms) {
            ASSERT_EQ(*building->findEveryField(term, data::SortColumn::Title, false),
                      inOrder(*building, before.matches(term), data::SortColumn::Title, false))
                << term;
            EXPECT_TRUE(building->corrections(term, 3).empty());
        }
        EXPECT_EQ(building->records().at(5).subject, records.at(5).subject);
        building->addIndexes();
        ASSERT_TRUE(building->hasWordIndex());

        // Every seventh title rewritten (another author, a new subtitle),
        // every eleventh deleted, a few copies added under new ids.
        Generator other(seed + 100);
        std::vector<data::CatalogueRecord> others = other.records(300);
        data::CatalogueChange change;
        std::vector<data::CatalogueRecord> after;
        for (std::size_t i = 0; i < records.size(); ++i) {
            data::CatalogueRecord record = records[i];
            // Deletion is checked first, so an index divisible by both 7 and 11, such as 0 or 77,
            // is deleted, not rewritten.
            if (i % 11 == 0) {
                change.gone.push_back(record.id);
                continue;
            }
            if (i % 7 == 0) {
                // The rewritten title takes another generated title as its subtitle and that
                // title's author; i % others.size() stays within the 300 others.
                const data::CatalogueRecord& from = others[i % others.size()];
                record.subtitle = from.title;
                record.authorId = from.authorId;
                record.authorName = from.authorName;
                change.written.push_back(record);
            }
            after.push_back(record);
        }
        for (std::size_t i = 0; i < 5; ++i) {
            // Copies of others at 0, 13, 26, 39 and 52 get ids above the last record's, which is
            // the largest because ids rise.
            data::CatalogueRecord copy = others[i * 13];
            copy.id = records.back().id + 1 + static_cast<std::int32_t>(i);
            change.written.push_back(copy);
            after.push_back(copy);
        }
        // Orders every column by id; the expected order is again read from the changed snapshot.
        change.before = [](data::SortColumn, std::int32_t a, std::int32_t b) { return a < b; };
        std::shared_ptr<const data::CatalogueSnapshot> changed = building->changed(change);
        // Adds fixed terms and terms drawn from the titles after the change, so rewritten
        // subtitles and authors are searched.
        for (const char* word : {"zzz", "baden", "grimm"}) terms.push_back(word);
        for (int i = 0; i < 20; ++i) terms.push_back(generate.term(after));
        expectSnapshotMatchesReference(*changed, Reference::of(after), terms);
        // An ASSERT inside the helper only leaves the helper, so the loop stops here after a fatal
        // failure.
        if (testing::Test::HasFatalFailure()) return;
    }
}

// Reads every title from the database, joining the author so the name is built as the list shows
// it: NULL name parts become empty, and a title with no author gets ", ".
Reference readReference(db::Connection& connection) {
    db::Query query("reference", &connection);
    query.sql().add(
        "SELECT b.ID, b.TITLE, b.SUBTITLE, b.SUBTITLE2, b.KEYWORDS, b.SUBJECT, b.ISBN, b.BARCODE,"
        " coalesce(a.LastName,'')||', '||coalesce(a.Firstname,'')"
        " FROM books b LEFT OUTER JOIN Authors a ON (b.Authorid = a.id)");
    query.open();
    std::vector<Reference::Title> titles;
    auto text = [&](int row, int column) -> std::optional<std::string> {
        db::Field field = query.fieldAt(row, column);
        if (field.isNull()) return std::nullopt;
        return field.asString();
    };
    // Rows are read from 1 until hasRow reports none.
    for (int row = 1; query.hasRow(row); ++row) {
        Reference::Title title;
        title.id = query.fieldAt(row, 0).asInteger();
        // Column 8, the built author name, goes last, so fields keep the order Reference::of uses.
        for (int column : {1, 2, 3, 4, 5, 8}) title.fields.push_back(text(row, column));
        title.isbn = text(row, 6);
        title.barcode = text(row, 7);
        titles.push_back(std::move(title));
    }
    query.close();
    return Reference(std::move(titles));
}

// Empties both tables, inserts the seven authors with ids 1 to 7, then the generated titles; an
// author id of 8 has no row, so the join gives ", " as the generator does.
void fillCatalogue(dbtest::TestCatalogue& catalogue, Generator& generate, int titles) {
    auto value = [](const std::optional<std::string>& text) {
        return text ? db::Value(*text) : db::Value();
    };
    catalogue.executeAsOwner("DELETE FROM books");
    catalogue.executeAsOwner("DELETE FROM Authors");
    for (std::size_t a = 0; a < kAuthors.size(); ++a)
        catalogue.executeAsOwner("INSERT INTO Authors (ID, LASTNAME, FIRSTNAME) VALUES (?, ?, ?)",
                                 {static_cast<std::int64_t>(a + 1), value(kAuthors[a].first),
                                  value(kAuthors[a].second)});
    db::Connection owner;
    catalogue.configureOwner(owner);
    db::Query insert("insert", &owner);
    insert.sql().add(
        "INSERT INTO books (ID, TITLE, SUBTITLE, SUBTITLE2, KEYWORDS, SUBJECT, ISBN, BARCODE, "
        "AUTHORID) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
    for (const data::CatalogueRecord& r : generate.records(titles)) {
        std::vector<db::Value> values = {
            std::int64_t{r.id},
            value(r.title),
            value(r.subtitle),
            value(r.subtitle2),
            value(r.keywords),
            value(r.subject),
            value(r.isbn),
            value(r.barcode),
            r.authorId ? db::Value(std::int64_t{*r.authorId}) : db::Value()};
        // Parameters are set by position, in the order of the column list.
        for (size_t v = 0; v < values.size(); ++v) insert.params().at(v).setValue(values[v]);
        insert.execute();
    }
}

TEST(EveryFieldSearch, MatchesTheDatabasesRowsAndFollowsTheirChanges) {
    dbtest::TestCatalogue catalogue(dbtest::Engine::Embedded);
    // The same generator later makes the terms, which continue its random stream after the titles
    // it inserted.
    Generator generate(7);
    fillCatalogue(catalogue, generate, 200);
    data::CatalogueIndex index(indexOptions(catalogue));
    index.start();
    // Accepts the first snapshot the index publishes, waiting up to 30 seconds.
    auto snapshot = waitForSnapshot(
        index, [](const auto&) { return true; }, std::chrono::seconds(30));
    ASSERT_TRUE(snapshot);
    db::Connection connection;
    catalogue.configure(connection);
    // The reference reads the rows itself over its own connection instead of taking them from the
    // snapshot.
    Reference reference = readReference(connection);
    std::vector<std::string> terms = {"",          "müller", "mueller hans", "strasse", "o'brien",
                                      "weiß-groß", "käthe",  "123",          "lindgren"};
    // Terms are drawn from the snapshot's records, the fields as the index read them.
    std::vector<data::CatalogueRecord> records = snapshot->records();
    for (int i = 0; i < 40; ++i) terms.push_back(generate.term(records));
    expectSnapshotMatchesReference(*snapshot, reference, terms);

    // An author renamed (the titles stay as they were) and a title's
    // subtitle changed by another connection.
    catalogue.executeAsOwner("UPDATE Authors SET LASTNAME = 'Zwetschgenbaum' WHERE ID = 1");
    catalogue.executeAsOwner("UPDATE books SET SUBTITLE = 'Überraschung' WHERE ID = ?",
                             {std::int64_t{records.front().id}});
    // Waits up to ten seconds for a snapshot that finds both the new name and the folded new
    // subtitle.
    auto fresh = waitForSnapshot(
        index,
        [](const data::CatalogueSnapshot& s) {
            return !s.findEveryField("zwetschgenbaum", data::SortColumn::Title, false)->empty() &&
                   !s.findEveryField("uberraschung", data::SortColumn::Title, false)->empty();
        },
        std::chrono::seconds(10));
    ASSERT_TRUE(fresh);
    // Checks against the rows read again after the change, with the spelt-out umlaut form and the
    // old name among the terms.
    expectSnapshotMatchesReference(
        *fresh, readReference(connection),
        {"zwetschgenbaum astrid", "lindgren", "ueberraschung", "astrid"});
}

}  // namespace
}  // namespace indextest

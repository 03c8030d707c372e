// The catalogue index gives exactly the rows and the order of the database's
// result list statement: generated catalogues with the awkward values (umlauts,
// ß, apostrophes, "%" and "_" in titles, empty and NULL titles, equal titles,
// NULL sort values, tabs and blanks at the end, characters beyond the Basic
// Multilingual Plane) × generated terms (with "_" and inner "%", parts of
// titles that the trigram postings find) × every sort column in both
// directions, each order sorted in memory.
#include <gtest/gtest.h>

#include <random>

#include "common/upper_case.h"
#include "index_fixture.h"

namespace indextest {
namespace {

using dbtest::Engine;

// Pieces from which texts are joined: umlauts in both cases, ß and its spelled form, the
// apostrophe, the LIKE wildcards, blanks and a tab that may end a text, characters of two, three
// and four UTF-8 bytes, and words that recur so texts share parts.
const std::vector<std::string> kPieces = {
    "a", "B", "ä", "Ä", "ß", "'", "%", "_", " ", "Müller", "STRASSE", "straße", "x", "é", "1",
    "\t", "€", "😀", "ÿ", "Ā", "Geschichte ", "der ", "  ", "z"};
// Codes for ISBN and barcode: nullopt gives a NULL, and there are an empty text, one with trailing
// blanks and two that differ only in case, so the exact matches of DatabaseSearch meet padding and
// case.
const std::vector<std::optional<std::string>> kCodes = {std::nullopt, "", "123", "123  ", "ABC",
                                                        "abc", "9783161484100"};
// Fields as the database order takes them; each must be known to data::sortColumnNamed, and
// "b.title" and "TITLE" name the title in two spellings.
const std::vector<std::string> kSortFields = {"b.title", "TITLE", "Barcode", "INVENTORYNO",
                                              "RLabel", "DATE_OUT", "AUTHORNAME", "RESERVED_UNTIL"};

// Every random value comes from one seeded mt19937, so a seed always yields the same catalogue and
// terms; the order of calls matters because each call consumes numbers.
class Generator {
  public:
    explicit Generator(unsigned seed) : random_(seed) {}

    // Uniform over 0 to n - 1, so n must be at least 1.
    int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }
    bool chance(int percent) { return below(100) < percent; }

    // Joins between 0 and mostPieces pieces, so the text may be empty.
    std::string text(int mostPieces) {
        std::string text;
        for (int i = below(mostPieces + 1); i > 0; --i) text += kPieces[static_cast<size_t>(below(static_cast<int>(kPieces.size())))];
        return text;
    }
    // Returns the default db::Value, as code() does for a missing code, in nullPercent of the
    // calls.
    db::Value optionalText(int mostPieces, int nullPercent) {
        if (chance(nullPercent)) return {};
        return text(mostPieces);
    }
    db::Value code() {
        const auto& code = kCodes[static_cast<size_t>(below(static_cast<int>(kCodes.size())))];
        return code ? db::Value(*code) : db::Value();
    }
    // 30 percent give the default value; the rest fall on one of five days, so many titles tie.
    db::Value date() {
        if (chance(30)) return {};
        return std::chrono::year_month_day{std::chrono::year{2024}, std::chrono::month{1},
                                           std::chrono::day{static_cast<unsigned>(1 + below(5))}};
    }

  private:
    std::mt19937 random_;
};

// Titles, authors and their values, all from the generator, written on one
// connection of the owner.
void fillCatalogue(dbtest::TestCatalogue& catalogue, Generator& generate, int titles) {
    db::Connection owner;
    catalogue.configureOwner(owner);
    auto run = [&owner](const std::string& sql, const std::vector<db::Value>& values) {
        db::Query statement("fill", &owner);
        statement.sql().add(sql);
        for (size_t i = 0; i < values.size(); ++i) statement.params().at(i).setValue(values[i]);
        statement.execute();
    };
    // Removes the existing titles and authors so only generated rows remain, as the later count of
    // 250 expects.
    run("DELETE FROM books", {});
    run("DELETE FROM Authors", {});
    // Six authors whose names may be missing or empty; titles draw author ids from 1 to 7 or none.
    for (int id = 1; id <= 6; ++id)
        run("INSERT INTO Authors (ID, LASTNAME, FIRSTNAME) VALUES (?, ?, ?)",
            {std::int64_t{id}, generate.optionalText(2, 20), generate.optionalText(1, 20)});
    db::Query insert("insert", &owner);
    insert.sql().add(
        "INSERT INTO books (ID, TITLE, ISBN, BARCODE, INVENTORYNO, RLABEL, DATE_OUT, "
        "RESERVED_UNTIL, AUTHORID) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
    std::vector<std::string> earlier;
    for (int i = 0; i < titles; ++i) {
        // Ids with gaps, not in the order of insertion.
        std::int64_t id = (i * 7919) % 100003 + 1;
        db::Value title = generate.optionalText(7, 8);
        // In 15 percent of titles an earlier title is repeated, so equal titles must be ordered by
        // the ID tie-break.
        if (!earlier.empty() && generate.chance(15))
            title = earlier[static_cast<size_t>(generate.below(static_cast<int>(earlier.size())))];
        // Only titles that hold a text are kept for repeating.
        if (auto* text = std::get_if<std::string>(&title)) earlier.push_back(*text);
        db::Value author =
            generate.chance(15) ? db::Value() : db::Value(std::int64_t{1 + generate.below(7)});
        // The order must follow the INSERT's column list: ID, TITLE, ISBN, BARCODE, INVENTORYNO,
        // RLABEL, DATE_OUT, RESERVED_UNTIL, AUTHORID.
        std::vector<db::Value> values = {id, title, generate.code(), generate.code(),
                                         generate.optionalText(1, 20), generate.optionalText(1, 20),
                                         generate.date(), generate.date(), author};
        for (size_t v = 0; v < values.size(); ++v) insert.params().at(v).setValue(values[v]);
        insert.execute();
    }
}

class IndexMatchesDatabase : public testing::TestWithParam<Engine> {};

TEST_P(IndexMatchesDatabase, SameIdsInTheSameOrderForEveryTermAndSort) {
    if (GetParam() == Engine::Server && !dbtest::TestCatalogue::serverReachable())
        GTEST_SKIP() << "no Firebird server on localhost";
    const unsigned seeds[] = {1, 2};
    // The embedded engine runs seeds 1 and 2, the server seed 4, each on a fresh catalogue.
    for (unsigned seed : GetParam() == Engine::Server ? std::vector<unsigned>{4} : std::vector<unsigned>(std::begin(seeds), std::end(seeds))) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        dbtest::TestCatalogue catalogue(GetParam());
        Generator generate(seed);
        fillCatalogue(catalogue, generate, 250);

        data::CatalogueIndex index(indexOptions(catalogue));
        index.start();
        auto snapshot = waitForSnapshot(index, [](const auto&) { return true; }, std::chrono::seconds(30));
        ASSERT_TRUE(snapshot);
        // All 250 generated titles must be in the picture, or the comparisons would judge a
        // partial load.
        EXPECT_EQ(snapshot->size(), 250u);

        db::Connection connection;
        catalogue.configure(connection);
        DatabaseSearch database(connection);
        // Fixed terms: the empty one matches every title, then lone wildcards, the apostrophe,
        // codes with and without a trailing blank, case variants, and 300 letters, longer than any
        // generated title.
        std::vector<std::string> terms = {"", "%", "_", "'", "123", "123 ", "abc", "ABC", "ß", "müller",
                                          "9783161484100", std::string(300, 'a')};
        for (int i = 0; i < 6; ++i) terms.push_back(generate.text(3));
        for (const char* term : {"a_b", "m%r", "_ü", "%ß_", "GESCH_CHTE", "ge%te d", "___"})
            terms.push_back(term);
        // Parts of the titles, some with a character left open.
        std::vector<data::CatalogueRecord> records = snapshot->records();
        // A byte of the form 10xxxxxx continues a UTF-8 character.
        auto continuation = [](char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; };
        for (int i = 0; i < 12; ++i) {
            const auto& title = records[static_cast<size_t>(generate.below(250))].upperTitle;
            if (!title || title->size() < 4) continue;
            // from lies in 0 to size - 4 and to 3 to 8 bytes later, capped at the end; both then
            // move forward past continuation bytes so the part starts and ends on whole
            // characters, e.g. size 10 lets from run from 0 to 6.
            size_t from = static_cast<size_t>(generate.below(static_cast<int>(title->size()) - 3));
            size_t to = std::min(title->size(), from + 3 + static_cast<size_t>(generate.below(6)));
            while (from < to && continuation((*title)[from])) ++from;
            while (to < title->size() && continuation((*title)[to])) ++to;
            std::string part = title->substr(from, to - from);
            // In every third part the second byte becomes "_" only when it is a whole ASCII
            // character, so the wildcard replaces one character and breaks no sequence.
            if (i % 3 == 0 && part.size() > 2 && static_cast<unsigned char>(part[1]) < 0x80)
                part[1] = '_';
            terms.push_back(part);
        }
        for (const std::string& term : terms) {
            // The index gets the pattern of the upper-cased term and the term as typed, the same
            // two values DatabaseSearch binds.
            std::string upper = common::upperCase(term);
            data::LikePattern pattern("%" + upper + "%");
            for (const std::string& field : kSortFields) {
                for (bool descending : {false, true}) {
                    SCOPED_TRACE("term '" + term + "' by " + field + (descending ? " DESC" : " ASC"));
                    auto column = data::sortColumnNamed(field);
                    ASSERT_TRUE(column);
                    EXPECT_EQ(*snapshot->find(pattern, &term, *column, descending),
                              database.ids(term, upper, field, descending));
                }
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, IndexMatchesDatabase,
                         testing::Values(Engine::Embedded, Engine::Server), dbtest::engineName);

}  // namespace
}  // namespace indextest

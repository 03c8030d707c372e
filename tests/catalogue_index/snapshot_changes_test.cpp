// A picture changed many times over (titles inserted, renamed, moved in
// the orders, deleted; some orders read anew; the overlay compacted into a
// new base while changes go on) answers every search exactly as a search
// over all titles of the same moment does, in every order.
#include <gtest/gtest.h>

#include <map>
#include <random>

#include "data/catalogue_snapshot.h"
#include "data/like_pattern.h"

namespace {

using data::kSortColumnCount;
using data::SortColumn;

// The pieces text() joins: multi-byte UTF-8 characters, the LIKE wildcards "%" and "_" as plain
// text, and blanks, so patterns meet them in the data as well.
const std::vector<std::string> kPieces = {"A",  "B", "Ä", "ß", "%",          "_",    " ",
                                          "MÜLLER", "X", "😀", "GESCHICHTE ", "DER ", "1"};
// Values for isbn and barcode: absent, empty, the searched code "123" with and without trailing
// blanks, and another code, so equalsPadded sees both forms.
const std::vector<std::optional<std::string>> kCodes = {std::nullopt, "", "123", "123  ", "ABC"};

// One title of the model: the record handed to the snapshot and the sort values that write()
// copies into record.sortHashes.
struct Title {
    data::CatalogueRecord record;
    std::array<int, kSortColumnCount> values{};  // the sort values, ties frequent
};

// Reference model of the catalogue: a map from id to title, ascending by id, with one seeded
// generator behind every random choice, so each seed replays the same changes. It gives the
// snapshot its records, orders and changes, and answers searches by trying every title.
class Catalogue {
  public:
    // Every draw comes from this one generator, so the order of calls fixes the whole run for a
    // seed.
    explicit Catalogue(unsigned seed) : random_(seed) {}

    // Uniform in 0 to n - 1: below(3) gives 0, 1 or 2; n must be at least 1.
    int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }

    // The count is drawn first, from 0 to mostPieces, so the text may be empty; text(5) joins at
    // most five pieces.
    std::string text(int mostPieces) {
        std::string text;
        for (int i = below(mostPieces + 1); i > 0; --i)
            text += kPieces[static_cast<std::size_t>(below(static_cast<int>(kPieces.size())))];
        return text;
    }

    // A new or rewritten title: some fields, or only some sort values.
    void write(std::int32_t id) {
        // try_emplace adds a default title only for a new id; added tells the two cases apart.
        auto [it, added] = titles_.try_emplace(id);
        Title& title = it->second;
        title.record.id = id;
        // One rewrite in three of an existing title changes only sort values and keeps its fields
        // as they were.
        bool onlyValues = !added && below(3) == 0;
        if (!onlyValues) {
            // One title in twelve has no title text, so only its codes can match it.
            title.record.upperTitle = below(12) == 0 ? std::nullopt
                                                     : std::optional<std::string>(text(5));
            title.record.isbn = kCodes[static_cast<std::size_t>(below(5))];
            title.record.barcode = kCodes[static_cast<std::size_t>(below(5))];
        }
        // A new title draws every sort value; an existing one redraws each with chance 1 in 3.
        // Values 0 to 5 make ties common, and sortHashes is copied again even when unchanged.
        for (std::size_t c = 0; c < kSortColumnCount; ++c) {
            if (added || below(3) == 0) title.values[c] = below(6);
            title.record.sortHashes[c] = static_cast<std::uint32_t>(title.values[c]);
        }
    }

    // A few inserts, rewrites and deletes; the ids they touched.
    std::vector<std::int32_t> change(int count) {
        std::vector<std::int32_t> touched;
        for (int i = 0; i < count; ++i) {
            // Kind 0 writes a random id (insert or rewrite), kind 1 rewrites and kind 2 deletes an
            // existing title. Kinds 1 and 2 move to the first id at or after the drawn one and
            // wrap to the first: with ids {10, 40}, a drawn 41 becomes 10.
            int kind = below(3);
            std::int32_t id = 1 + below(3000);
            if (kind > 0 && !titles_.empty()) {
                auto it = titles_.lower_bound(id);
                if (it == titles_.end()) it = titles_.begin();
                id = it->first;
            }
            // On an empty map a delete erases nothing, but the id is still counted as touched and
            // later reported as gone.
            if (kind == 2)
                titles_.erase(id);
            else
                write(id);
            touched.push_back(id);
        }
        // An id touched several times is reported once, in ascending order; changeOf then reads
        // only its final state.
        std::sort(touched.begin(), touched.end());
        touched.erase(std::unique(touched.begin(), touched.end()), touched.end());
        return touched;
    }

    // Records come out in ascending id order, as the map keeps them.
    std::vector<data::CatalogueRecord> records() const {
        std::vector<data::CatalogueRecord> records;
        for (const auto& [id, title] : titles_) records.push_back(title.record);
        return records;
    }

    // Titles order by sort value, then by id, so the order is total: with equal values, id 5 comes
    // before id 9.
    bool before(SortColumn column, std::int32_t a, std::int32_t b) const {
        auto c = static_cast<std::size_t>(column);
        return std::pair(titles_.at(a).values[c], a) < std::pair(titles_.at(b).values[c], b);
    }

    std::vector<std::int32_t> order(SortColumn column) const {
        std::vector<std::int32_t> ids;
        for (const auto& [id, title] : titles_) ids.push_back(id);
        std::sort(ids.begin(), ids.end(),
                  [&](std::int32_t a, std::int32_t b) { return before(column, a, b); });
        return ids;
    }

    // Every title tried in turn.
    std::vector<std::int32_t> search(const data::LikePattern& pattern, const std::string* code,
                                     SortColumn column, bool descending) const {
        std::vector<std::int32_t> ids;
        // Walking the column order yields matches already sorted; descending reverses the whole
        // list, so ties also fall back to descending id.
        for (std::int32_t id : order(column)) {
            const data::CatalogueRecord& record = titles_.at(id).record;
            // A title without title text never matches the pattern, and a null code skips the code
            // test entirely.
            bool title = record.upperTitle && pattern.matches(*record.upperTitle);
            bool codes = code && ((record.isbn && data::equalsPadded(*record.isbn, *code)) ||
                                  (record.barcode && data::equalsPadded(*record.barcode, *code)));
            if (title || codes) ids.push_back(id);
        }
        if (descending) std::reverse(ids.begin(), ids.end());
        return ids;
    }

    // Builds the change the snapshot applies: each touched id still present goes into written with
    // its current record, each absent one into gone.
    data::CatalogueChange changeOf(const std::vector<std::int32_t>& touched) {
        data::CatalogueChange change;
        for (std::int32_t id : touched) {
            if (auto it = titles_.find(id); it != titles_.end())
                change.written.push_back(it->second.record);
            else
                change.gone.push_back(id);
        }
        // About one column in twenty is read anew and carries its full current order.
        for (std::size_t c = 0; c < kSortColumnCount; ++c)
            if (below(20) == 0) change.reread[c] = order(static_cast<SortColumn>(c));
        // The comparison reads the model's values when it is called, so a change must be applied
        // before the model changes again.
        change.before = [this](SortColumn column, std::int32_t a, std::int32_t b) {
            return before(column, a, b);
        };
        return change;
    }

    std::vector<std::string> patterns() {
        std::vector<std::string> patterns = {"%%",      "%A%",       "%_%",       "%ß%",
                                             "%MÜLLER%", "%A_B%",    "%GESCH_CHTE%", "%S%R%",
                                             "%X",      "A%",        "%😀%",      "%DER GE%",
                                             // "_" for characters of one to four bytes
                                             "%D_R%", "%M_LLER%", "%_ÜL%", "%R_ %", "%A_%",
                                             "%E_ %", "%1_A%", "%X_😀%", "%_%_%", "%B_A%"};
        // Adds four random texts in %...%, each followed by a copy with its second byte replaced
        // by "_". The replacement happens only when the text is longer than two bytes and that
        // byte is ASCII, so no multi-byte character is split: "ABX" gives "%A_X%".
        for (int i = 0; i < 4; ++i) {
            std::string part = text(2);
            patterns.push_back("%" + part + "%");
            if (part.size() > 2 && static_cast<unsigned char>(part[1]) < 0x80) part[1] = '_';
            patterns.push_back("%" + part + "%");
        }
        return patterns;
    }

    std::size_t size() const { return titles_.size(); }

  private:
    std::mt19937 random_;
    std::map<std::int32_t, Title> titles_;
};

// Compares the snapshot with the model: size, ids in ascending order, the order of every column,
// then every pattern in both directions. A failing ASSERT here returns only from this function, so
// the caller checks for fatal failures itself.
void expectSameAnswers(const data::CatalogueSnapshot& snapshot, Catalogue& catalogue) {
    ASSERT_EQ(snapshot.size(), catalogue.size());
    std::vector<std::int32_t> ids;
    for (const auto& record : catalogue.records()) ids.push_back(record.id);
    EXPECT_EQ(snapshot.ids(), ids);
    const std::string code = "123";
    for (std::size_t c = 0; c < kSortColumnCount; ++c) {
        auto column = static_cast<SortColumn>(c);
        ASSERT_EQ(snapshot.orderedIds(column), catalogue.order(column)) << "column " << c;
        // patterns() is called again for each column and draws new random texts, which advances
        // the generator for later changes.
        for (const std::string& text : catalogue.patterns()) {
            data::LikePattern pattern(text);
            for (bool descending : {false, true}) {
                // The code is passed only on the descending pass, so each pattern is tried once
                // with a code and once without.
                const std::string* withCode = descending ? &code : nullptr;
                ASSERT_EQ(*snapshot.find(pattern, withCode, column, descending),
                          catalogue.search(pattern, withCode, column, descending))
                    << "pattern " << text << " column " << c << (descending ? " DESC" : "");
            }
        }
    }
}

TEST(SnapshotChanges, EverySearchMatchesAllTitlesTriedInTurnWhileTitlesChange) {
    for (unsigned seed : {1u, 2u, 3u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        Catalogue catalogue(seed);
        // 600 changes from an empty model; early deletes on the empty map only add gone ids.
        catalogue.change(600);
        data::SortOrders orders;
        for (std::size_t c = 0; c < kSortColumnCount; ++c)
            orders[c] = catalogue.order(static_cast<SortColumn>(c));
        // The first snapshot is a base built from all records and the model's order for each
        // column.
        std::shared_ptr<const data::CatalogueSnapshot> snapshot =
            std::make_shared<data::CatalogueSnapshot>(catalogue.records(), orders);
        expectSameAnswers(*snapshot, catalogue);

        // A compaction starts from one picture; the changes after it are
        // carried onto its base when it is done.
        std::shared_ptr<const data::CatalogueSnapshot> compacted;
        std::vector<std::int32_t> since;
        std::array<bool, kSortColumnCount> rereadSince{};
        // Every fifteenth step makes 80 changes, any other step 1 to 6.
        for (int step = 1; step <= 60; ++step) {
            SCOPED_TRACE("step " + std::to_string(step));
            std::vector<std::int32_t> touched =
                catalogue.change(step % 15 == 0 ? 80 : 1 + catalogue.below(6));
            data::CatalogueChange change = catalogue.changeOf(touched);
            // Each change yields a new snapshot; a compaction that is still running keeps its own
            // starting picture.
            snapshot = snapshot->changed(change);
            // While a compaction runs, the ids and rereads since it began are gathered, because
            // its base holds none of them. This happens before carrying, so the step that carries
            // includes its own change.
            if (compacted) {
                since.insert(since.end(), touched.begin(), touched.end());
                for (std::size_t c = 0; c < kSortColumnCount; ++c)
                    rereadSince[c] = rereadSince[c] || change.reread[c].has_value();
            }
            // Compactions start at steps 3, 13, 23 and so on and are carried at 7, 17, 27, each
            // spanning steps 4 to 7 of its round. The round from 13 to 17 includes the 80 changes
            // of step 15.
            if (step % 10 == 3) {
                compacted = snapshot->compacted();
                since.clear();
                rereadSince = {};
            } else if (step % 10 == 7) {
                // since may name one id in several steps; rereadSince says which orders were
                // replaced in the meantime.
                snapshot = snapshot->carriedOnto(*compacted, since, rereadSince);
                compacted.reset();
            }
            expectSameAnswers(*snapshot, catalogue);
            // Stops at the first fatal failure from the helper, so one mismatch does not flood the
            // output with later ones.
            if (testing::Test::HasFatalFailure()) return;
        }
    }
}

}  // namespace

/*
 * Helpers for the catalogue index tests. DatabaseSearch runs the database's own result-list search
 * to give the expected ids, waitForSnapshot polls an index until its picture passes a test, and
 * indexOptions points an index at a test catalogue's web account. Tests compare a snapshot's find
 * with DatabaseSearch::ids for the same term, sort column and direction.
 */
#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "data/catalogue_index.h"
#include "data/catalogue_snapshot.h"
#include "data/like_pattern.h"
#include "data/statements.h"
#include "db/query.h"
#include "tests/db/test_catalogue.h"

namespace indextest {

// The result list statements of a title search, as the catalogue page runs
// them when the index cannot answer, one prepared query per order line.
class DatabaseSearch {
  public:
    explicit DatabaseSearch(db::Connection& connection) : connection_(connection) {}

    // Matches titles whose upper-cased title is LIKE the term wrapped in "%", so "%" and "_"
    // inside it act as wildcards, or whose ISBN or barcode equals term exactly; b.ID in the same
    // direction breaks ties so the order is total and comparable with the index.
    std::vector<std::int32_t> ids(const std::string& term, const std::string& upperTerm,
                                  const std::string& sortField, bool descending) {
        std::string direction = descending ? " DESC" : " ASC";
        std::string order = "ORDER BY " + sortField + direction + ", b.ID" + direction;
        // One prepared query is kept per ORDER BY text: operator[] inserts an empty pointer on
        // first use, which builds the statement, and later calls with the same order reuse it and
        // only bind new parameters.
        std::unique_ptr<db::Query>& query = queries_[order];
        if (!query) {
            query = std::make_unique<db::Query>("ZQuery1", &connection_);
            data::addLines(query->sql(), data::resultListHead());
            query->sql().add("WHERE Upper(b.Title) LIKE cast(? as varchar(8191))");
            query->sql().add("  OR b.ISBN = cast(? as varchar(8191))");
            query->sql().add("  OR b.BARCODE = cast(? as varchar(8191))");
            query->sql().add(order);
        }
        // Closing before binding lets a reused query take new parameters; it is closed again after
        // its rows are read.
        query->close();
        query->params().at(0).setAsString("%" + upperTerm + "%");
        query->params().at(1).setAsString(term);
        query->params().at(2).setAsString(term);
        query->open();
        std::vector<std::int32_t> ids;
        int id = query->fieldIndex("ID");
        // Rows are numbered from 1.
        for (int row = 1; query->hasRow(row); ++row)
            ids.push_back(static_cast<std::int32_t>(query->fieldAt(row, id).asInteger()));
        query->close();
        return ids;
    }

  private:
    db::Connection& connection_;
    std::map<std::string, std::unique_ptr<db::Query>> queries_;
};

// Waits until the index has a picture that passes the test; none after
// the time-out.
template <class Test>
std::shared_ptr<const data::CatalogueSnapshot> waitForSnapshot(const data::CatalogueIndex& index,
                                                               Test test,
                                                               std::chrono::seconds timeout) {
    // Polls every 20 ms and returns the first picture that passes, so the test may run many times;
    // a null result means the time ran out.
    auto until = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < until) {
        if (auto snapshot = index.snapshot(); snapshot && test(*snapshot)) return snapshot;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return nullptr;
}

inline data::CatalogueIndexOptions indexOptions(const dbtest::TestCatalogue& catalogue) {
    data::CatalogueIndexOptions options;
    options.database = catalogue.webAccount();
    // A 200 ms poll lets writes of other connections show within the few seconds the tests wait.
    options.pollInterval = std::chrono::milliseconds(200);
    return options;
}

}  // namespace indextest

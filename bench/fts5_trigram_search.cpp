/*
 * Loads the titles of the given records into an in-memory SQLite FTS5 trigram table in one
 * transaction, then prepares a single GLOB query. containing reuses that statement on each call.
 * Handles owns the connection and the search statement, which the destructor finalizes before
 * closing.
 */
#include "bench/fts5_trigram_search.h"

#include <sqlite3.h>

#include <stdexcept>

struct Fts5TrigramSearch::Handles {
    sqlite3* db = nullptr;
    sqlite3_stmt* search = nullptr;
};

namespace {

// ROW and DONE count as success so step results can pass through here.
void check(int code, sqlite3* db) {
    if (code != SQLITE_OK && code != SQLITE_DONE && code != SQLITE_ROW)
        throw std::runtime_error(std::string("sqlite: ") + sqlite3_errmsg(db));
}

}  // namespace

Fts5TrigramSearch::Fts5TrigramSearch(const std::vector<data::CatalogueRecord>& records)
    : handles_(std::make_unique<Handles>()) {
    sqlite3*& db = handles_->db;
    check(sqlite3_open(":memory:", &db), db);
    check(sqlite3_exec(db,
                       "CREATE VIRTUAL TABLE titles USING fts5(title, tokenize = 'trigram case_sensitive 1');"
                       "BEGIN;",
                       nullptr, nullptr, nullptr),
          db);
    sqlite3_stmt* insert = nullptr;
    check(sqlite3_prepare_v2(db, "INSERT INTO titles (rowid, title) VALUES (?, ?)", -1, &insert, nullptr), db);
    for (const data::CatalogueRecord& record : records) {
        // Records without an upper title are skipped, so their ids never come back.
        if (!record.upperTitle) continue;
        sqlite3_bind_int(insert, 1, record.id);
        // SQLITE_STATIC means the record's string must outlive this step.
        sqlite3_bind_text(insert, 2, record.upperTitle->data(), static_cast<int>(record.upperTitle->size()),
                          SQLITE_STATIC);
        check(sqlite3_step(insert), db);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    check(sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr), db);
    // GLOB, as LIKE ignores case in SQLite; the benchmark's terms hold no
    // GLOB wildcards.
    check(sqlite3_prepare_v2(db, "SELECT rowid FROM titles WHERE title GLOB ?", -1, &handles_->search,
                             nullptr),
          db);
}

Fts5TrigramSearch::~Fts5TrigramSearch() {
    // Finalize first, as sqlite3_close refuses while statements are unfinalized.
    sqlite3_finalize(handles_->search);
    sqlite3_close(handles_->db);
}

std::vector<std::int32_t> Fts5TrigramSearch::containing(const std::string& text) {
    std::string pattern = "*" + text + "*";
    sqlite3_stmt* search = handles_->search;
    // Text "ABC" becomes "*ABC*". TRANSIENT copies it, since the local string dies on return.
    sqlite3_bind_text(search, 1, pattern.data(), static_cast<int>(pattern.size()), SQLITE_TRANSIENT);
    std::vector<std::int32_t> ids;
    while (sqlite3_step(search) == SQLITE_ROW) ids.push_back(sqlite3_column_int(search, 0));
    // Reset lets the next call rebind and run again.
    sqlite3_reset(search);
    return ids;
}

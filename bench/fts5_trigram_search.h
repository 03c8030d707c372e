#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "data/catalogue_snapshot.h"

// The titles of a catalogue picture in an in-memory SQLite table with an
// FTS5 trigram index (case-sensitive), for timing its substring search
// beside the catalogue index's own scan.
class Fts5TrigramSearch {
  public:
    explicit Fts5TrigramSearch(const std::vector<data::CatalogueRecord>& records);
    ~Fts5TrigramSearch();

    // The ids of the titles that contain the text (at least three
    // characters for the index to be used), in rowid order.
    std::vector<std::int32_t> containing(const std::string& text);

  private:
    struct Handles;
    std::unique_ptr<Handles> handles_;
};

#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "data/catalogue_snapshot.h"

namespace data {

// What the catalogue index saves of its picture so that the next start
// reads only what changed since: the titles and every order, with what the
// start checks against the database before it trusts them.
struct CataloguePictureHead {
    // The database it was read from: its attach string and creation time.
    std::string database;
    // How each order was made (the sort expressions and their kinds): a
    // program that orders otherwise reads everything anew.
    std::string columns;
    // The database's next transaction when it was read: a smaller one later
    // means another file (an older copy of the database).
    std::int64_t nextTransaction = 0;
    // Titles written by transactions from this number on may be missing.
    std::int64_t watermark = 0;
    // The authors' sort values when it was read (see authorsFingerprint);
    // 0 when not known.
    std::uint64_t authors = 0;
    bool operator==(const CataloguePictureHead&) const = default;
};

struct CataloguePicture {
    CataloguePictureHead head;
    // The titles and orders, without postings and word index yet.
    std::shared_ptr<CatalogueSnapshot> snapshot;
};

// Writes the picture to file atomically: a temporary file beside it, then
// renamed over it; no symbolic link is followed. Throws std::runtime_error.
void writeCataloguePicture(const std::filesystem::path& file, const CataloguePictureHead& head,
                           const std::vector<CatalogueRecord>& records, const SortOrders& orders);

// Reads a picture; none when the file is missing, of another format
// version, cut short or corrupt (its checksum), with the reason in why.
std::optional<CataloguePicture> readCataloguePicture(const std::filesystem::path& file,
                                                     std::string& why);

// Reads only the head of a picture, from the first bytes of the file and
// without its checksum: what the checks against the database need while
// the whole file is read. Its head must equal the one read here.
std::optional<CataloguePictureHead> readCataloguePictureHead(const std::filesystem::path& file,
                                                             std::string& why);

}  // namespace data

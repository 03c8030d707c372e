#pragma once

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace public_pages {

// One title as the public title page shows it: the details page's values
// (each column's display text) and captions, with the borrower's name
// already kept private where it must be.
struct PublicTitle {
    std::int32_t id = 0;
    std::string title;
    std::string author;
    std::string keywords;
    std::string barcode;
    std::string isbn;
    std::string mediaType;
    std::string price;
    std::string edition;
    std::string publisher;
    std::array<std::string, 3> freeTexts;
    // The captions of the three free texts, from the settings table.
    std::array<std::string, 3> freeTextCaptions;
    std::string hyperlink;
    std::string review;
    // Whether the title is lent, to whom and since when.
    bool lent = false;
    std::string readerName;
    std::string dateOut;
    std::int32_t imageId = 0;
};

// Where the public addresses read the catalogue.
struct PublicDatabase {
    std::string database;
    std::string hostName;
    std::string user;
    std::string password;
    std::chrono::seconds connectTimeout{5};
    std::chrono::seconds statementTimeout{0};
    // Show borrowers' names ([Privacy] ReaderNames=all); otherwise a title
    // lent reads "einen Leser", since nobody is logged in here.
    bool readerNamesShown = false;
};

// The database reads of the public addresses (title pages, covers and the
// sitemap) on a few connections that all their requests share: a request
// borrows one, reads with statements prepared once per connection, and
// gives it back. No session is involved. At most maxConnections are open;
// a request finding all of them busy waits for one.
class PublicTitles {
  public:
    PublicTitles(PublicDatabase settings, std::size_t maxConnections);
    ~PublicTitles();
    PublicTitles(const PublicTitles&) = delete;
    PublicTitles& operator=(const PublicTitles&) = delete;

    // The title with this id; none when no title has it. Throws the
    // database's error.
    std::optional<PublicTitle> title(std::int32_t id);
    // The bytes of the title's picture in the images table; none when it
    // has none.
    std::optional<std::string> coverBytes(std::int32_t id);
    // The number of titles.
    std::int64_t titleCount();
    // Calls each with the ids of the titles in ascending order, from the
    // one at place first (0 for the first) for at most count titles.
    void forEachTitleId(std::int64_t first, std::int64_t count,
                        const std::function<void(std::int32_t)>& each);

  private:
    struct Reader;
    class Lease;

    PublicDatabase settings_;
    std::size_t maxConnections_;
    std::mutex mutex_;
    std::condition_variable returned_;
    std::vector<std::unique_ptr<Reader>> idle_;
    std::size_t open_ = 0;
    // The free-text captions as last read, and until when they stand.
    std::array<std::string, 3> captions_;
    std::chrono::steady_clock::time_point captionsUntil_;
};

}  // namespace public_pages

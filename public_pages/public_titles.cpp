/*
 * Reads title details, cover bytes, the title count and ranges of title ids for the public pages,
 * over a small pool of Readers. Each Reader is one connection with its own query objects. A Lease
 * takes an idle Reader, or opens a new one while fewer than maxConnections_ are open, and
 * otherwise waits on returned_. It gives the Reader back when the request ends. A Reader whose
 * lease ends during an exception is disconnected and dropped, so a later lease opens a fresh one.
 * mutex_ guards the pool and the shared caption cache.
 */
#include "public_pages/public_titles.h"

#include "data/statements.h"
#include "db/connection.h"
#include "db/query.h"
#include "public_pages/lent_names.h"

namespace public_pages {

struct PublicTitles::Reader {
    db::Connection connection{"PublicTitles"};
    db::Query settings{"qrySettings", &connection};
    db::Query details{"qryBookData", &connection};
    db::Query cover{"qryImage", &connection};
    db::Query count{"qryCount", &connection};
    db::Query ids{"qryIds", &connection};

    explicit Reader(const PublicDatabase& s) {
        connection.setDatabase(s.database);
        connection.setHostName(s.hostName);
        connection.setUser(s.user);
        connection.setPassword(s.password);
        connection.setConnectTimeout(s.connectTimeout);
        connection.setStatementTimeout(s.statementTimeout);
        settings.sql().add(std::string(data::kSettingsStatement));
        data::addLines(details.sql(), data::detailsStatement());
        details.sql().add("where b.id=?");
        cover.sql().add("select i.image from books b join images i on (i.id = b.imageid)");
        cover.sql().add("where b.id=? and b.imageid > 0");
        count.sql().add("select count(*) from books");
        // Firebird's ROWS m TO n is 1-based and inclusive; forEachTitleId turns its 0-based first
        // into these bounds.
        ids.sql().add("select id from books order by id rows ? to ?");
    }
};

// A reader borrowed for one request; back to the idle ones at the end,
// unless its connection failed, when it is closed.
class PublicTitles::Lease {
  public:
    explicit Lease(PublicTitles& owner) : owner_(owner) {
        std::unique_lock lock(owner_.mutex_);
        // The lease can go on once there is an idle reader or room to open a new one.
        owner_.returned_.wait(lock, [this] {
            return !owner_.idle_.empty() || owner_.open_ < owner_.maxConnections_;
        });
        if (!owner_.idle_.empty()) {
            reader_ = std::move(owner_.idle_.back());
            owner_.idle_.pop_back();
            return;
        }
        // open_ counts the new reader before the lock is released, so leases that connect at the
        // same time cannot go past the limit. On failure, giveBack(false) with no reader takes the
        // count back.
        ++owner_.open_;
        lock.unlock();
        try {
            reader_ = std::make_unique<Reader>(owner_.settings_);
        } catch (...) {
            giveBack(false);
            throw;
        }
    }
    // Unwinding from any exception while the lease is held, database or not, counts as unhealthy
    // and closes the connection.
    ~Lease() { giveBack(std::uncaught_exceptions() == 0); }
    Reader& operator*() { return *reader_; }
    Reader* operator->() { return reader_.get(); }

  private:
    void giveBack(bool healthy) {
        std::unique_ptr<Reader> reader = std::move(reader_);
        if (reader && !healthy) {
            try {
                reader->connection.disconnect();
            } catch (...) {
            }
            reader.reset();
        }
        {
            std::lock_guard guard(owner_.mutex_);
            if (reader)
                owner_.idle_.push_back(std::move(reader));
            else
                --owner_.open_;
        }
        // One waiter is woken, because exactly one reader or one slot has come free.
        owner_.returned_.notify_one();
    }

    PublicTitles& owner_;
    std::unique_ptr<Reader> reader_;
};

PublicTitles::PublicTitles(PublicDatabase settings, std::size_t maxConnections)
    : settings_(std::move(settings)), maxConnections_(std::max<std::size_t>(1, maxConnections)) {}

PublicTitles::~PublicTitles() {
    std::lock_guard guard(mutex_);
    // Only idle readers are closed; the pool expects no lease to outlive it, as each Lease holds a
    // reference to it.
    for (auto& reader : idle_) {
        try {
            reader->connection.disconnect();
        } catch (...) {
        }
    }
    idle_.clear();
}

std::optional<PublicTitle> PublicTitles::title(std::int32_t id) {
    Lease reader(*this);
    PublicTitle title;
    title.id = id;

    // The captions change seldom: read at most once a second for all.
    auto now = std::chrono::steady_clock::now();
    bool fresh = false;
    {
        std::lock_guard guard(mutex_);
        fresh = now < captionsUntil_;
        if (fresh) title.freeTextCaptions = captions_;
    }
    // Requests that find the captions stale at the same moment each read them, and the last one to
    // finish sets the cache. When the settings row is missing, the captions stay as PublicTitle
    // starts them, and that is cached for the second too.
    if (!fresh) {
        db::Query& settings = reader->settings;
        settings.open();
        if (!settings.isEmpty())
            for (int i = 0; i < 3; ++i) title.freeTextCaptions[i] = settings.field(i).asString();
        settings.close();
        std::lock_guard guard(mutex_);
        captions_ = title.freeTextCaptions;
        captionsUntil_ = now + std::chrono::seconds(1);
    }

    db::Query& details = reader->details;
    // Parameters are set by position; the details statement has one, the id added by the "where
    // b.id=?" line.
    details.params().at(0).setAsInteger(id);
    details.open();
    // No row means no such title; the caller answers with a missing-title page.
    if (details.isEmpty()) {
        details.close();
        return std::nullopt;
    }
    auto text = [&details](const char* column) {
        return details.fieldByName(column).displayText();
    };
    title.title = text("TITLE");
    title.author = text("AUTHORNAME");
    title.keywords = text("KEYWORDS");
    title.barcode = text("BARCODE");
    title.isbn = text("ISBN");
    title.mediaType = text("MEDIATYPENAME");
    title.price = text("PRICE");
    title.edition = text("EDITION");
    title.publisher = text("PUBLISHERNAME");
    title.freeTexts = {text("FREETEXT1"), text("FREETEXT2"), text("FREETEXT3")};
    // The link is taken as the raw string, not as display text like the other columns.
    title.hyperlink = details.fieldByName("HYPERLINK").asString();
    title.review = text("REVIEW");
    title.dateOut = text("DATE_OUT");
    // Nobody is logged in here: a borrower's name is private unless every
    // name is shown.
    bool lent = !details.fieldByName("READERID").isNull();
    title.lent = lent;
    // A title not lent still gets whatever READERNAME holds, shown as display text.
    title.readerName = lent && !settings_.readerNamesShown ? kLentToAReader : text("READERNAME");
    // A null IMAGEID becomes 0, the same value the cover query excludes with b.imageid > 0.
    title.imageId =
        details.fieldByName("IMAGEID").isNull() ? 0 : details.fieldByName("IMAGEID").asInteger();
    details.close();
    return title;
}

std::optional<std::string> PublicTitles::coverBytes(std::int32_t id) {
    Lease reader(*this);
    db::Query& cover = reader->cover;
    cover.params().at(0).setAsInteger(id);
    cover.open();
    std::optional<std::string> bytes;
    // nullopt when the title is missing, has no image id above 0, has no matching image row, or
    // the image is null.
    if (!cover.isEmpty() && !cover.field(0).isNull()) bytes = cover.field(0).asBytes();
    cover.close();
    return bytes;
}

std::int64_t PublicTitles::titleCount() {
    Lease reader(*this);
    db::Query& count = reader->count;
    count.open();
    std::int64_t titles = count.field(0).asLargeInt();
    count.close();
    return titles;
}

void PublicTitles::forEachTitleId(std::int64_t first, std::int64_t count,
                                  const std::function<void(std::int32_t)>& each) {
    // An empty or negative range returns before any lease, so it takes no connection.
    if (count <= 0) return;
    Lease reader(*this);
    db::Query& ids = reader->ids;
    ids.params().at(0).setAsInteger(first + 1);
    ids.params().at(1).setAsInteger(first + count);
    ids.open();
    // Rows are numbered from 1; hasRow stops after the last row that ROWS returned.
    for (int row = 1; ids.hasRow(row); ++row) each(ids.fieldAt(row, 0).asInteger());
    ids.close();
}

}  // namespace public_pages

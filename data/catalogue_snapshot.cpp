/*
 * Holds an immutable picture of the catalogue for searching and sorting: a shared base table of
 * titles, each sort column's order of its rows, a bitmap hiding base rows that were deleted or
 * written again, and an overlay of written titles in ascending id order. changed() makes the next
 * picture from a change: it shares the base and orders, hides rows, and places each overlay title
 * in every column as a slot before a base place. compacted() folds the overlay into a new base,
 * and carriedOnto() replays the titles touched since onto it. Rows number the base first, then the
 * overlay from baseSize() on; find() matches, orders and caches.
 */
#include "data/catalogue_snapshot.h"

#include <algorithm>
#include <future>
#include <stdexcept>

#include "data/like_pattern.h"
#include "data/sorted_rows.h"
#include "data/word_index.h"

namespace data {

namespace {

// Capacity given to lists_, the cache of finished ordered id lists, one per pattern, code, column
// and direction.
constexpr std::size_t kCachedLists = 64;
// Capacity given to matches_, the cache of unordered title matches, keyed by pattern text alone.
constexpr std::size_t kCachedMatches = 8;
// How far ahead a walk over scattered rows fetches what it reads next.
constexpr std::size_t kFetchAhead = 16;

// A base row's place as a key that compares with an overlay title's: after
// every overlay title of its slot.
std::uint64_t baseKey(std::int32_t position) {
    // The place goes into the high 32 bits and all low bits are set, while an overlay key is slot
    // << 32 | index. Example: place 7 gives 0x00000007FFFFFFFF, above every overlay key of slot 7
    // and below those of slot 8.
    return static_cast<std::uint64_t>(static_cast<std::uint32_t>(position)) << 32 | 0xFFFFFFFFu;
}

// Rows in ascending order with a second ascending list merged in.
std::vector<std::int32_t> united(const std::vector<std::int32_t>& rows,
                                 std::vector<std::int32_t> more) {
    if (more.empty()) return rows;  // a copy: rows may be a kept list
    std::vector<std::int32_t> all;
    all.reserve(rows.size() + more.size());
    // set_union needs both lists ascending; a row in both lists appears once.
    std::set_union(rows.begin(), rows.end(), more.begin(), more.end(), std::back_inserter(all));
    return all;
}

}  // namespace

// Only the caches are sized here; every other member stays empty until a constructor below or
// changed() fills it.
CatalogueSnapshot::CatalogueSnapshot() : lists_(kCachedLists), matches_(kCachedMatches) {}

CatalogueSnapshot::CatalogueSnapshot(const std::vector<CatalogueRecord>& records,
                                     const SortOrders& orders, Postings postings)
    : CatalogueSnapshot() {
    // The table builds its postings on a second core; the orders wait.
    base_ = std::make_shared<const TitleTable>(records, postings == Postings::Now);
    // No overlay and nothing hidden exists yet, so rebuildOrder only turns each column's ids into
    // rows and places.
    for (std::size_t c = 0; c < kSortColumnCount; ++c) rebuildOrder(c, orders[c]);
}

CatalogueSnapshot::CatalogueSnapshot(TitleArrays arrays, SearchedColumns searched,
                                     SortOrders orderRows, Postings postings)
    : CatalogueSnapshot() {
    // Each given order must be a permutation of the rows 0..n-1. The check fills position as it
    // goes, so a repeated row, a row out of range or a wrong length stops it.
    const std::size_t n = arrays.ids.size();
    for (std::size_t c = 0; c < kSortColumnCount; ++c) {
        auto order = std::make_shared<ColumnOrder>();
        order->rows = std::move(orderRows[c]);
        order->position.assign(n, -1);
        bool whole = order->rows.size() == n;
        for (std::size_t place = 0; whole && place < n; ++place) {
            auto row = static_cast<std::size_t>(order->rows[place]);
            whole = row < n && order->position[row] < 0;
            if (whole) order->position[row] = static_cast<std::int32_t>(place);
        }
        // The check runs before base_ is built, so a bad order throws before the table takes the
        // arrays.
        if (!whole) throw std::runtime_error("Sortierung unvollständig");
        orders_[c] = std::move(order);
    }
    base_ = std::make_shared<const TitleTable>(std::move(arrays), std::move(searched),
                                               postings == Postings::Now);
}

// The ids come in the column's order, and this needs extras_ and hidden_ as they will be, so
// changed() sets those first. A visible base row takes the next place. An id whose base row is
// hidden or missing is looked up in the overlay and gets the current place count as its slot, so
// it goes before the next base row taken. Repeated and unknown ids are skipped.
void CatalogueSnapshot::rebuildOrder(std::size_t c, const std::vector<std::int32_t>& ids) {
    const TitleTable& base = *base_;
    const std::size_t n = base.size();
    const RowsById rowFor(base.ids());
    auto order = std::make_shared<ColumnOrder>();
    order->rows.reserve(n);
    order->position.assign(n, -1);
    std::vector<ExtraPlace> places;
    std::vector<bool> placed(extras_.size());
    auto take = [&order](std::size_t row) {
        order->position[row] = static_cast<std::int32_t>(order->rows.size());
        order->rows.push_back(static_cast<std::int32_t>(row));
    };
    // Shown rows keep the given order, and hidden base rows are taken only at the end, so no
    // hidden row lies between two shown ones.
    for (std::int32_t id : ids) {
        std::int32_t row = rowFor(id);
        if (row >= 0 && !hidden(static_cast<std::size_t>(row))) {
            if (order->position[static_cast<std::size_t>(row)] < 0)
                take(static_cast<std::size_t>(row));
            continue;
        }
        std::int32_t extra = extraOf(id);
        if (extra >= 0 && !placed[static_cast<std::size_t>(extra)]) {
            placed[static_cast<std::size_t>(extra)] = true;
            places.push_back({static_cast<std::uint32_t>(order->rows.size()), extra});
        }
    }
    // A title the order missed (it came between two reads) goes last until
    // the next refresh sorts it in; the hidden rows go after all, unseen.
    for (std::size_t row = 0; row < n; ++row)
        if (order->position[row] < 0 && !hidden(row)) take(row);
    // Overlay titles the ids missed get the slot after every shown row.
    for (std::size_t extra = 0; extra < extras_.size(); ++extra)
        if (!placed[extra])
            places.push_back(
                {static_cast<std::uint32_t>(order->rows.size()), static_cast<std::int32_t>(extra)});
    for (std::size_t row = 0; row < n; ++row)
        if (order->position[row] < 0) take(row);
    // Hidden rows lie only at the tail, so a slot just past the last shown row moves to n. There
    // orderedIds emits it after the walk.
    for (ExtraPlace& place : places) place.slot = nextVisible(*order, place.slot);
    orders_[c] = std::move(order);
    extraPlaces_[c] = std::move(places);
    keyExtras(c);
}

void CatalogueSnapshot::addIndexes() const {
    base_->addIndexes();
}

bool CatalogueSnapshot::hasWordIndex() const {
    return base_->words() != nullptr;
}

bool CatalogueSnapshot::hasPostings() const {
    return base_->hasPostings();
}

std::size_t CatalogueSnapshot::baseSize() const {
    return base_->size();
}

std::size_t CatalogueSnapshot::size() const {
    // Hidden base rows leave the count, and overlay titles add to it.
    return baseSize() - hiddenCount_ + extras_.size();
}

std::size_t CatalogueSnapshot::memoryUsage() const {
    // An estimate from the vectors' capacities. The base and the orders are counted whole even
    // when another picture shares them, and the caches and ids_ are not counted.
    std::size_t bytes = base_->memoryUsage() + hidden_.capacity() * sizeof(std::uint64_t);
    for (std::size_t c = 0; c < kSortColumnCount; ++c) {
        bytes +=
            (orders_[c]->rows.capacity() + orders_[c]->position.capacity()) * sizeof(std::int32_t);
        bytes += extraPlaces_[c].capacity() * sizeof(ExtraPlace) +
                 extraKeys_[c].capacity() * sizeof(std::uint64_t);
    }
    for (const CatalogueRecord& extra : extras_)
        bytes += sizeof extra + (extra.upperTitle ? extra.upperTitle->capacity() : 0);
    if (extraWords_) bytes += extraWords_->memoryUsage();
    return bytes;
}

void CatalogueSnapshot::hide(std::size_t baseRow) {
    // Hiding twice leaves hiddenCount_ unchanged.
    if (hidden(baseRow)) return;
    // The bitmap is made on the first hide, one bit per base row: (baseSize() + 63) / 64 words.
    if (hidden_.empty()) hidden_.resize((baseSize() + 63) / 64);
    hidden_[baseRow / 64] |= std::uint64_t{1} << (baseRow % 64);
    ++hiddenCount_;
}

std::int32_t CatalogueSnapshot::idOf(std::int32_t row) const {
    auto r = static_cast<std::size_t>(row);
    // Rows below baseSize() are base rows, hidden ones included. Row baseSize() + i is overlay
    // title i.
    return r < baseSize() ? base_->id(r) : extras_[r - baseSize()].id;
}

std::int32_t CatalogueSnapshot::extraOf(std::int32_t id) const {
    // A binary search, so extras_ must stay ascending by id, as changed() keeps it.
    auto it =
        std::lower_bound(extras_.begin(), extras_.end(), id,
                         [](const CatalogueRecord& extra, std::int32_t i) { return extra.id < i; });
    if (it == extras_.end() || it->id != id) return -1;
    return static_cast<std::int32_t>(it - extras_.begin());
}

std::uint32_t CatalogueSnapshot::nextVisible(const ColumnOrder& order, std::uint32_t place) const {
    // The first shown place at or after place; rows.size() when none follows.
    while (place < order.rows.size() && hidden(static_cast<std::size_t>(order.rows[place])))
        ++place;
    return place;
}

void CatalogueSnapshot::keyExtras(std::size_t c) {
    // Each key is its slot above and its index in places below, so the keys of a column follow the
    // places' order and compare with baseKey values.
    extraKeys_[c].assign(extras_.size(), 0);
    const std::vector<ExtraPlace>& places = extraPlaces_[c];
    for (std::size_t i = 0; i < places.size(); ++i)
        extraKeys_[c][static_cast<std::size_t>(places[i].extra)] =
            static_cast<std::uint64_t>(places[i].slot) << 32 | i;
}

// A key for a title's place in the column that compares across base and overlay. An absent id
// gives none, and none compares below every key.
std::optional<std::uint64_t> CatalogueSnapshot::placeOf(SortColumn column, std::int32_t id) const {
    const auto c = static_cast<std::size_t>(column);
    std::int32_t row = base_->rowOf(id);
    // A shown base row wins; a hidden one is only looked for in the overlay.
    if (row >= 0 && !hidden(static_cast<std::size_t>(row)))
        return baseKey(orders_[c]->position[static_cast<std::size_t>(row)]);
    std::int32_t extra = extraOf(id);
    if (extra < 0) return std::nullopt;
    return extraKeys_[c][static_cast<std::size_t>(extra)];
}

bool CatalogueSnapshot::contains(std::int32_t id) const {
    std::int32_t row = base_->rowOf(id);
    return (row >= 0 && !hidden(static_cast<std::size_t>(row))) || extraOf(id) >= 0;
}

std::optional<std::array<std::uint32_t, kSortColumnCount>> CatalogueSnapshot::sortHashes(
    std::int32_t id) const {
    std::int32_t row = base_->rowOf(id);
    if (row >= 0 && !hidden(static_cast<std::size_t>(row)))
        return base_->sortHashes(static_cast<std::size_t>(row));
    std::int32_t extra = extraOf(id);
    if (extra < 0) return std::nullopt;
    return extras_[static_cast<std::size_t>(extra)].sortHashes;
}

std::vector<CatalogueRecord> CatalogueSnapshot::records() const {
    std::vector<CatalogueRecord> records;
    records.reserve(size());
    auto extra = extras_.begin();
    // Merges the overlay into the shown base rows by id. With the base ids ascending, the result
    // is ascending by id.
    for (std::size_t row = 0; row < baseSize(); ++row) {
        if (hidden(row)) continue;
        std::int32_t id = base_->id(row);
        for (; extra != extras_.end() && extra->id < id; ++extra) records.push_back(*extra);
        records.push_back(base_->record(row));
    }
    records.insert(records.end(), extra, extras_.end());
    return records;
}

// For each shown title, compares the author name it was stored with to nameOf's current one. It
// returns copies of the differing titles, carrying the current name (none if nameOf gives none),
// sorted by id.
std::vector<CatalogueRecord> CatalogueSnapshot::renamedAuthors(
    const std::function<std::optional<std::string_view>(std::optional<std::int32_t>)>& nameOf)
    const {
    std::vector<CatalogueRecord> renamed;
    auto note = [&](CatalogueRecord record, std::optional<std::string_view> name) {
        record.authorName = name ? std::optional<std::string>(*name) : std::nullopt;
        renamed.push_back(std::move(record));
    };
    std::shared_ptr<const SearchedColumns> pending = base_->pendingFields();
    for (std::size_t row = 0; row < baseSize(); ++row) {
        if (hidden(row)) continue;
        std::optional<std::int32_t> authorId;
        std::optional<std::string_view> name;
        // While the table's searched fields are still pending, the author is read from them;
        // otherwise from the word index.
        if (pending) {
            authorId = pending->authorId(row);
            name = pending->authorName(row);
        } else {
            std::tie(authorId, name) = base_->words()->author(row);
        }
        std::optional<std::string_view> now = nameOf(authorId);
        if (now != name) note(base_->record(row), now);
    }
    for (const CatalogueRecord& extra : extras_)
        if (std::optional<std::string_view> now = nameOf(extra.authorId);
            now != std::optional<std::string_view>(extra.authorName))
            note(extra, now);
    std::sort(renamed.begin(), renamed.end(),
              [](const CatalogueRecord& a, const CatalogueRecord& b) { return a.id < b.id; });
    return renamed;
}

const std::vector<std::int32_t>& CatalogueSnapshot::ids() const {
    // With no overlay and nothing hidden, the base ids are the answer, with no copy.
    if (extras_.empty() && hiddenCount_ == 0) return base_->ids();
    // The merged list is built once, on first call, and kept in ids_ for the picture's life.
    std::call_once(idsMade_, [this] {
        ids_.reserve(size());
        auto extra = extras_.begin();
        for (std::size_t row = 0; row < baseSize(); ++row) {
            if (hidden(row)) continue;
            std::int32_t id = base_->id(row);
            for (; extra != extras_.end() && extra->id < id; ++extra) ids_.push_back(extra->id);
            ids_.push_back(id);
        }
        for (; extra != extras_.end(); ++extra) ids_.push_back(extra->id);
    });
    return ids_;
}

// Walks the column's places and puts each overlay title before the base row of its slot. Example:
// a title with slot 3 comes after the row at place 2 and before the row at place 3. Slots past the
// last place go at the end.
std::vector<std::int32_t> CatalogueSnapshot::orderedIds(SortColumn column) const {
    const auto c = static_cast<std::size_t>(column);
    const ColumnOrder& order = *orders_[c];
    const std::vector<ExtraPlace>& places = extraPlaces_[c];
    std::vector<std::int32_t> ids;
    ids.reserve(size());
    std::size_t next = 0;
    for (std::size_t place = 0; place < order.rows.size(); ++place) {
        for (; next < places.size() && places[next].slot <= place; ++next)
            ids.push_back(extras_[static_cast<std::size_t>(places[next].extra)].id);
        auto row = static_cast<std::size_t>(order.rows[place]);
        if (!hidden(row)) ids.push_back(base_->id(row));
    }
    for (; next < places.size(); ++next)
        ids.push_back(extras_[static_cast<std::size_t>(places[next].extra)].id);
    return ids;
}

// change.gone must be ascending (binary_search) and change.written ascending by id (the merge with
// the old overlay). The new picture shares base_ and orders_ with this one and copies the hidden
// bitmap before adding to it.
std::shared_ptr<const CatalogueSnapshot> CatalogueSnapshot::changed(
    const CatalogueChange& change) const {
    std::shared_ptr<CatalogueSnapshot> next(new CatalogueSnapshot());
    next->base_ = base_;
    next->orders_ = orders_;
    next->hidden_ = hidden_;
    next->hiddenCount_ = hiddenCount_;
    const TitleTable& base = *base_;
    auto isGone = [&change](std::int32_t id) {
        return std::binary_search(change.gone.begin(), change.gone.end(), id);
    };
    for (std::int32_t id : change.gone)
        if (std::int32_t row = base.rowOf(id); row >= 0) next->hide(static_cast<std::size_t>(row));

    // The new overlay: the old one's titles not written again nor deleted,
    // and the written ones. For each: the overlay title or the base row it
    // was (-1 for none), and whether it was written now.
    struct Source {
        std::int32_t oldExtra = -1;
        std::int32_t baseRow = -1;
        bool written = false;
    };
    std::vector<Source> sources;
    // Maps each old overlay index to its index in the new overlay, -1 if it was dropped. It
    // carries old places over.
    std::vector<std::int32_t> newIndexOfOld(extras_.size(), -1);
    auto old = extras_.begin();
    auto keepOldUpTo = [&](std::int64_t id) {  // the old titles before id
        for (; old != extras_.end() && old->id < id; ++old) {
            if (isGone(old->id)) continue;
            newIndexOfOld[static_cast<std::size_t>(old - extras_.begin())] =
                static_cast<std::int32_t>(next->extras_.size());
            next->extras_.push_back(*old);
            sources.push_back({static_cast<std::int32_t>(old - extras_.begin()), -1, false});
        }
    };
    for (const CatalogueRecord& record : change.written) {
        keepOldUpTo(record.id);
        Source source{-1, -1, true};
        // An old overlay title written again is passed over in the old list. Its mapping points at
        // the new version, so its old place can stay if it did not move.
        if (old != extras_.end() && old->id == record.id)
            source.oldExtra = static_cast<std::int32_t>(old++ - extras_.begin());
        if (source.oldExtra >= 0 && !isGone(record.id))
            newIndexOfOld[static_cast<std::size_t>(source.oldExtra)] =
                static_cast<std::int32_t>(next->extras_.size());
        std::int32_t row = base.rowOf(record.id);
        // Uses this picture's bitmap: a base row already hidden was replaced earlier, and its
        // oldExtra stands for it instead.
        if (row >= 0 && !hidden(static_cast<std::size_t>(row))) {
            source.baseRow = row;
            next->hide(static_cast<std::size_t>(row));
        }
        // A title both written and gone still hides its base row but enters no overlay.
        if (isGone(record.id)) continue;
        next->extras_.push_back(record);
        sources.push_back(source);
    }
    // INT64_MAX is above every 32-bit id, so this keeps all old titles left.
    keepOldUpTo(INT64_MAX);

    // A title not written keeps its place. With placeAll every written title is placed by search.
    // Otherwise a title moved if this column's hash differs from its previous version, old overlay
    // or base row. A title new to both always moved.
    auto moved = [&](std::size_t extra, std::size_t c) {
        const Source& source = sources[extra];
        if (!source.written) return false;
        if (change.placeAll) return true;
        const auto& now = next->extras_[extra].sortHashes;
        if (source.oldExtra >= 0)
            return extras_[static_cast<std::size_t>(source.oldExtra)].sortHashes[c] != now[c];
        if (source.baseRow >= 0)
            return base.sortHashes(static_cast<std::size_t>(source.baseRow))[c] != now[c];
        return true;  // new
    };
    for (std::size_t c = 0; c < kSortColumnCount; ++c) {
        if (change.reread[c]) {
            next->rebuildOrder(c, *change.reread[c]);
            continue;
        }
        const ColumnOrder& order = *orders_[c];
        // The places kept, and a written title that did not move where its
        // base row was (before the overlay titles that came after that row).
        std::vector<ExtraPlace> kept;
        kept.reserve(next->extras_.size());
        // Old places come sorted by slot, so kept stays sorted by slot.
        for (const ExtraPlace& place : extraPlaces_[c]) {
            std::int32_t extra = newIndexOfOld[static_cast<std::size_t>(place.extra)];
            if (extra >= 0 && !moved(static_cast<std::size_t>(extra), c))
                kept.push_back({place.slot, extra});
        }
        std::vector<ExtraPlace> replacing;
        for (std::size_t extra = 0; extra < sources.size(); ++extra) {
            const Source& source = sources[extra];
            if (source.baseRow < 0 || moved(extra, c)) continue;
            // Slot place + 1 sits just after the base row the title replaces. Example: a row at
            // place 9 rewritten with an unchanged value gets slot 10.
            auto place = order.position[static_cast<std::size_t>(source.baseRow)];
            replacing.push_back(
                {static_cast<std::uint32_t>(place) + 1, static_cast<std::int32_t>(extra)});
        }
        std::sort(replacing.begin(), replacing.end(),
                  [](const ExtraPlace& a, const ExtraPlace& b) { return a.slot < b.slot; });
        std::vector<ExtraPlace> places;
        places.reserve(next->extras_.size());
        // On equal slots std::merge takes replacing first, so a replaced row's title comes before
        // the overlay titles that already sat after that row.
        std::merge(replacing.begin(), replacing.end(), kept.begin(), kept.end(),
                   std::back_inserter(places),
                   [](const ExtraPlace& a, const ExtraPlace& b) { return a.slot < b.slot; });
        // Slots moved on past the rows hidden now: those of one gap between
        // two shown rows become one.
        std::uint32_t from = 0;
        std::uint32_t to = 0;
        bool any = false;
        for (ExtraPlace& place : places) {
            // Places are sorted, so a slot within [from, to] has only hidden rows up to to and
            // shares its result. Example: places 4 and 5 hidden, slots 4, 5 and 6 all become 6 in
            // their order. The old order is read with the new bitmap.
            if (!any || place.slot < from || place.slot > to) {
                from = place.slot;
                to = next->nextVisible(order, place.slot);
                any = true;
            }
            place.slot = to;
        }
        // Moved titles are placed after the kept slots are final, in ascending id order. Each
        // search also sees the moved titles placed before it.
        for (std::size_t extra = 0; extra < sources.size(); ++extra)
            if (moved(extra, c))
                next->placeMoved(c, places, static_cast<std::int32_t>(extra), change);
        next->extraPlaces_[c] = std::move(places);
        // Keys come last, as placeMoved shifts indexes in places.
        next->keyExtras(c);
    }
    // The overlay's words: a small index of its own, built anew each time.
    if (!next->extras_.empty()) {
        next->extraWords_ = std::make_shared<const WordIndex>(next->extras_);
        for (const CatalogueRecord& extra : next->extras_) next->extraIds_.push_back(extra.id);
    }
    return next;
}

void CatalogueSnapshot::placeMoved(std::size_t c, std::vector<ExtraPlace>& places,
                                   std::int32_t extra, const CatalogueChange& change) const {
    // Runs on the new picture: extras_ and the bitmap are the new ones, and orders_ is shared with
    // the old one.
    const auto column = static_cast<SortColumn>(c);
    const ColumnOrder& order = *orders_[c];
    const std::int32_t id = extras_[static_cast<std::size_t>(extra)].id;
    // First among the base rows shown: the first place whose row sorts
    // after the title.
    std::uint32_t low = 0;
    auto high = static_cast<std::uint32_t>(order.rows.size());
    // Searches places while skipping hidden rows. Each step moves middle to the first shown row
    // before high; none means the answer lies at or before middle. A title not before that row
    // (ties included) goes after it.
    while (low < high) {
        std::uint32_t middle = low + (high - low) / 2;
        std::uint32_t shown = middle;
        while (shown < high && hidden(static_cast<std::size_t>(order.rows[shown]))) ++shown;
        if (shown == high) {
            high = middle;
        } else if (change.before(column, id,
                                 base_->id(static_cast<std::size_t>(order.rows[shown])))) {
            high = middle;
        } else {
            low = shown + 1;
        }
    }
    // low may still point at hidden rows; slots always name a shown place or the end.
    const std::uint32_t slot = nextVisible(order, low);
    // Then among the overlay titles of that slot.
    auto slotLess = [](const ExtraPlace& a, const ExtraPlace& b) { return a.slot < b.slot; };
    auto [first, last] =
        std::equal_range(places.begin(), places.end(), ExtraPlace{slot, 0}, slotLess);
    // Within the slot the same search runs over the overlay titles already there, so the title
    // follows every one it does not sort before.
    while (first < last) {
        auto middle = first + (last - first) / 2;
        if (change.before(column, id, extras_[static_cast<std::size_t>(middle->extra)].id))
            last = middle;
        else
            first = middle + 1;
    }
    places.insert(first, ExtraPlace{slot, extra});
}

// Folds the overlay and the hidden rows into a new base, with each column's current ids as its
// order.
std::shared_ptr<const CatalogueSnapshot> CatalogueSnapshot::compacted() const {
    SortOrders orders;
    for (std::size_t c = 0; c < kSortColumnCount; ++c)
        orders[c] = orderedIds(static_cast<SortColumn>(c));
    return std::make_shared<const CatalogueSnapshot>(records(), orders);
}

std::shared_ptr<const CatalogueSnapshot> CatalogueSnapshot::carriedOnto(
    const CatalogueSnapshot& compacted, const std::vector<std::int32_t>& ids,
    const std::array<bool, kSortColumnCount>& reread) const {
    // Sorted and without repeats, so change.gone and change.written come out ascending as
    // changed() needs.
    std::vector<std::int32_t> touched = ids;
    std::sort(touched.begin(), touched.end());
    touched.erase(std::unique(touched.begin(), touched.end()), touched.end());
    CatalogueChange change;
    // Each touched id takes its state in this picture: a shown base row or an overlay title counts
    // as written, and any other id as gone.
    for (std::int32_t id : touched) {
        std::int32_t row = base_->rowOf(id);
        if (row >= 0 && !hidden(static_cast<std::size_t>(row)))
            change.written.push_back(base_->record(static_cast<std::size_t>(row)));
        else if (std::int32_t extra = extraOf(id); extra >= 0)
            change.written.push_back(extras_[static_cast<std::size_t>(extra)]);
        else
            change.gone.push_back(id);
    }
    // A column marked reread takes this picture's whole order and is rebuilt, not patched.
    for (std::size_t c = 0; c < kSortColumnCount; ++c)
        if (reread[c]) change.reread[c] = orderedIds(static_cast<SortColumn>(c));
    // Every title compacted shows and ids leave out is one of this picture
    // as it was: here its place decides.
    change.before = [this](SortColumn column, std::int32_t a, std::int32_t b) {
        return placeOf(column, a) < placeOf(column, b);
    };
    // Every written title is placed by search, since its old hashes in compacted say nothing about
    // this picture.
    change.placeAll = true;
    return compacted.changed(change);
}

std::vector<std::int32_t> CatalogueSnapshot::titleMatches(const LikePattern& pattern) const {
    // Overlay matches are added after the base ones as rows baseSize() + i. The list stays base
    // rows first, overlay rows last, as ordered() needs.
    std::vector<std::int32_t> rows = base_->titleMatches(pattern);
    if (hiddenCount_ > 0)
        std::erase_if(rows,
                      [this](std::int32_t row) { return hidden(static_cast<std::size_t>(row)); });
    for (std::size_t extra = 0; extra < extras_.size(); ++extra)
        if (matchesTitle(pattern, extras_[extra].upperTitle))
            rows.push_back(static_cast<std::int32_t>(baseSize() + extra));
    return rows;
}

std::vector<std::int32_t> CatalogueSnapshot::codeMatches(std::string_view code) const {
    // Same row numbering as titleMatches, so united() can merge the two lists.
    std::vector<std::int32_t> rows = base_->codeMatches(code);
    if (hiddenCount_ > 0)
        std::erase_if(rows,
                      [this](std::int32_t row) { return hidden(static_cast<std::size_t>(row)); });
    for (std::size_t extra = 0; extra < extras_.size(); ++extra)
        if (matchesCode(code, extras_[extra].isbn, extras_[extra].barcode))
            rows.push_back(static_cast<std::int32_t>(baseSize() + extra));
    return rows;
}

std::vector<std::int32_t> CatalogueSnapshot::orderedBase(std::vector<std::int32_t> rows,
                                                         std::size_t c) const {
    const std::size_t n = baseSize();
    const ColumnOrder& order = *orders_[c];
    const auto& position = order.position;
    // Few rows: sort them by their places. Some: mark their places in a
    // bitmap and read the marks in order, one pass over the bitmap's words.
    // Most: walk the whole order and keep the rows marked.
    if (rows.size() == n) return order.rows;
    // Example with n = 1,000,000: over 250,000 rows take the whole walk, under 3,907 the
    // comparison sort, and 10,000 rows the bitmap of places.
    if (rows.size() * 4 > n) {
        std::vector<std::uint64_t> wanted((n + 63) / 64);
        for (std::int32_t row : rows) {
            auto r = static_cast<std::size_t>(row);
            wanted[r / 64] |= std::uint64_t{1} << (r % 64);
        }
        rows.clear();
        for (std::int32_t row : order.rows) {
            auto r = static_cast<std::size_t>(row);
            if (wanted[r / 64] >> (r % 64) & 1) rows.push_back(row);
        }
    } else if (rows.size() * 256 < n) {
        std::sort(rows.begin(), rows.end(), [&](std::int32_t a, std::int32_t b) {
            return position[static_cast<std::size_t>(a)] < position[static_cast<std::size_t>(b)];
        });
    } else {
        std::vector<std::uint64_t> places((n + 63) / 64);
        for (std::size_t i = 0; i < rows.size(); ++i) {
            // The rows lie scattered: their places are fetched ahead.
            if (i + kFetchAhead < rows.size())
                __builtin_prefetch(&position[static_cast<std::size_t>(rows[i + kFetchAhead])]);
            auto place = static_cast<std::size_t>(position[static_cast<std::size_t>(rows[i])]);
            places[place / 64] |= std::uint64_t{1} << (place % 64);
        }
        rows.clear();
        for (std::size_t word = 0; word < places.size(); ++word) {
            // bits &= bits - 1 clears the lowest set bit after ctz gave its index. Each word
            // yields its places in ascending order, so word * 64 + index reads the rows in column
            // order.
            for (std::uint64_t bits = places[word]; bits; bits &= bits - 1)
                rows.push_back(
                    order.rows[word * 64 + static_cast<std::size_t>(__builtin_ctzll(bits))]);
        }
    }
    return rows;
}

std::vector<std::int32_t> CatalogueSnapshot::ordered(std::vector<std::int32_t> rows,
                                                     SortColumn column, bool descending) const {
    const auto c = static_cast<std::size_t>(column);
    const std::size_t n = baseSize();
    // The overlay's rows come last in rows: ordered by their keys and
    // merged with the base rows.
    auto firstExtra = std::lower_bound(rows.begin(), rows.end(), static_cast<std::int32_t>(n));
    std::vector<std::int32_t> extras(firstExtra, rows.end());
    rows.erase(firstExtra, rows.end());
    rows = orderedBase(std::move(rows), c);
    if (!extras.empty()) {
        const auto& keys = extraKeys_[c];
        // Base rows are already in place order, so their baseKey order matches and one merge by
        // key puts each overlay title before the base row of its slot.
        auto keyOf = [&](std::int32_t row) {
            auto r = static_cast<std::size_t>(row);
            return r < n ? baseKey(orders_[c]->position[r]) : keys[r - n];
        };
        std::sort(extras.begin(), extras.end(),
                  [&](std::int32_t a, std::int32_t b) { return keyOf(a) < keyOf(b); });
        std::vector<std::int32_t> all;
        all.reserve(rows.size() + extras.size());
        std::merge(rows.begin(), rows.end(), extras.begin(), extras.end(), std::back_inserter(all),
                   [&](std::int32_t a, std::int32_t b) { return keyOf(a) < keyOf(b); });
        rows = std::move(all);
    }
    // The whole list turns, so ties by id come out descending too.
    if (descending) std::reverse(rows.begin(), rows.end());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (i + kFetchAhead < rows.size() &&
            static_cast<std::size_t>(rows[i + kFetchAhead]) < baseSize())
            __builtin_prefetch(&base_->ids()[static_cast<std::size_t>(rows[i + kFetchAhead])]);
        // Rows become ids in place, and the base ids of rows further on are fetched ahead.
        rows[i] = idOf(rows[i]);
    }
    return rows;
}

std::shared_ptr<const std::vector<std::int32_t>> CatalogueSnapshot::find(
    const LikePattern& titlePattern, const std::string* code, SortColumn column,
    bool descending) const {
    // The NUL ends the pattern text before column, direction and code are added, so one cache
    // entry serves each such combination.
    std::string key = titlePattern.text();
    key += '\0';
    key += static_cast<char>('0' + static_cast<int>(column));
    key += descending ? 'D' : 'A';
    if (code) key += "=" + *code;
    return lists_.findOrMake(key, [&] {
        // A sort of the list just shown needs no new search: the matches of
        // the last few patterns are kept, unordered.
        RowSetCache::List matches = matches_.findOrMake(titlePattern.text(), [&] {
            return std::make_shared<const RowSet>(titleMatches(titlePattern));
        });
        // Code matches are found anew on every miss of lists_; only title matches are kept in
        // matches_.
        std::vector<std::int32_t> rows =
            code ? united(matches->rows(), codeMatches(*code)) : matches->rows();
        return std::make_shared<const std::vector<std::int32_t>>(
            ordered(std::move(rows), column, descending));
    });
}

}  // namespace data

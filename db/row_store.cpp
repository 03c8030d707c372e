/*
 * Packs each fetched Firebird message into a short byte run kept in blocks owned by the store,
 * with rows_ holding each run's start. reset turns the column descriptions into layout_; pack
 * follows it to write a null bitmap and then each non-null value as a zigzag varint, a
 * length-prefixed text or raw message bytes. cell walks the same layout back to decode one value.
 * reset clears the stored rows first, since runs packed under one layout cannot be read with
 * another, and scratch_ carries each packed row to store.
 */
#include "db/row_store.h"

#include <ibase.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace db {

namespace {

// Upper bound for a growing block; one row larger than this still gets a block of its own size.
constexpr size_t kBlockSize = 256 * 1024;
constexpr size_t kFirstBlockSize = 16 * 1024;
// CHAR columns in this character set keep their trailing bytes; those in any other set lose
// trailing blanks.
constexpr unsigned kOctets = 1;

// Seven bits per byte, low bits first, high bit set on all but the last: 300 becomes 0xAC 0x02,
// values under 128 take one byte and a full 64-bit value takes ten.
void putVarint(std::vector<unsigned char>& out, std::uint64_t value) {
    while (value >= 0x80) {
        out.push_back(static_cast<unsigned char>(value | 0x80));
        value >>= 7;
    }
    out.push_back(static_cast<unsigned char>(value));
}

// Moves in past the bytes read. There is no end bound, so in must point into a run that putVarint
// wrote.
std::uint64_t getVarint(const unsigned char*& in) {
    std::uint64_t value = 0;
    for (int shift = 0;; shift += 7) {
        unsigned char byte = *in++;
        value |= static_cast<std::uint64_t>(byte & 0x7F) << shift;
        if (!(byte & 0x80)) return value;
    }
}

// Keeps small magnitudes of either sign short: 0, -1, 1, -2 map to 0, 1, 2, 3, so -3 becomes 5 and
// packs into one byte.
std::uint64_t zigzag(std::int64_t v) {
    return (static_cast<std::uint64_t>(v) << 1) ^ static_cast<std::uint64_t>(v >> 63);
}
std::int64_t unzigzag(std::uint64_t v) {
    return static_cast<std::int64_t>(v >> 1) ^ -static_cast<std::int64_t>(v & 1);
}

// memcpy reads values at any alignment, because message offsets and packed runs are not aligned.
template <class T>
T load(const unsigned char* place) {
    T value;
    std::memcpy(&value, place, sizeof value);
    return value;
}

}  // namespace

void RowStore::reset(const std::vector<ColumnInfo>& columns) {
    clear();
    layout_.clear();
    layout_.shrink_to_fit();
    // Layouts follow the columns' order, which fixes both the bitmap bit and the packing order of
    // each column.
    layout_.reserve(columns.size());
    for (const ColumnInfo& column : columns) {
        // Any type not matched below keeps Fixed and is copied as its length bytes from the
        // message.
        Layout layout{Storage::Fixed, column.offset, column.nullOffset, column.length, false};
        switch (column.sqlType) {
            case SQL_VARYING:
                layout.storage = Storage::Text;
                break;
            case SQL_TEXT:
                layout.storage = Storage::Chars;
                layout.trimBlanks = column.charSet != kOctets;
                break;
            case SQL_SHORT:
            case SQL_LONG:
            case SQL_INT64:
            case SQL_TYPE_DATE:
            case SQL_TYPE_TIME:
            case SQL_BOOLEAN:
                layout.storage = Storage::Number;
                break;
            case SQL_NULL:
                layout.storage = Storage::None;
                break;
            default:
                break;  // floats, timestamps, BLOB ids: their message bytes
        }
        layout_.push_back(layout);
    }
}

void RowStore::clear() {
    blocks_.clear();
    rows_.clear();
    rows_.shrink_to_fit();
    blockBytes_ = used_ = capacity_ = 0;
}

// Each new block is as large as all earlier blocks together, clamped: 16K, 16K, 32K, 64K, 128K,
// then 256K each. The room left at the end of the previous block is not used again.
unsigned char* RowStore::allocate(size_t size) {
    if (used_ + size > capacity_) {
        // The first blocks are small, so that a few rows (the block a keyed
        // result draws) cost little; later ones double up to kBlockSize.
        capacity_ = std::max(size, std::clamp(blockBytes_, kFirstBlockSize, kBlockSize));
        // Left unzeroed: every byte handed out is written before it is read.
        blocks_.push_back(std::make_unique_for_overwrite<unsigned char[]>(capacity_));
        blockBytes_ += capacity_;
        used_ = 0;
    }
    unsigned char* place = blocks_.back().get() + used_;
    used_ += size;
    return place;
}

// A block made here has exactly size bytes and fills it, so the next allocate opens a new block,
// sized from a blockBytes_ that now includes this one.
unsigned char* RowStore::allocateExact(size_t size) {
    if (used_ + size > capacity_) {
        blocks_.push_back(std::make_unique_for_overwrite<unsigned char[]>(size));
        blockBytes_ += size;
        capacity_ = size;
        used_ = 0;
    }
    unsigned char* place = blocks_.back().get() + used_;
    used_ += size;
    return place;
}

void RowStore::store(const std::vector<unsigned char>& packed) {
    unsigned char* place = allocate(packed.size());
    std::memcpy(place, packed.data(), packed.size());
    // Only the start is kept: a row's length is found again by walking its layout.
    rows_.push_back(place);
}

void RowStore::appendMessage(const unsigned char* message) {
    pack(message);
    store(scratch_);
}

void RowStore::appendMessages(const std::vector<const unsigned char*>& messages) {
    // Offsets are recorded rather than pointers because packed reallocates while it grows; they
    // become pointers only after the single copy.
    std::vector<unsigned char> packed;
    std::vector<size_t> starts;
    for (const unsigned char* message : messages) {
        pack(message);
        starts.push_back(packed.size());
        packed.insert(packed.end(), scratch_.begin(), scratch_.end());
    }
    // With no messages, nothing is stored and no block is made.
    if (packed.empty()) return;
    unsigned char* place = allocateExact(packed.size());
    std::memcpy(place, packed.data(), packed.size());
    for (size_t start : starts) rows_.push_back(place + start);
}

void RowStore::pack(const unsigned char* message) {
    std::vector<unsigned char>& out = scratch_;
    // One bit per column, bit i % 8 of byte i / 8: ten columns take two bytes.
    size_t bitmapBytes = (layout_.size() + 7) / 8;
    out.assign(bitmapBytes, 0);
    for (size_t i = 0; i < layout_.size(); ++i) {
        const Layout& column = layout_[i];
        // A nonzero null indicator marks the value as null. SQL_NULL columns are always marked,
        // which is why Storage::None never writes bytes.
        if (load<short>(message + column.nullOffset) != 0 || column.storage == Storage::None) {
            out[i / 8] |= static_cast<unsigned char>(1u << (i % 8));
            continue;
        }
        const unsigned char* value = message + column.offset;
        switch (column.storage) {
            case Storage::Text: {
                // A VARCHAR value in the message is a 2-byte length followed by its bytes, and
                // only the used bytes are kept.
                auto length = load<ISC_USHORT>(value);
                putVarint(out, length);
                out.insert(out.end(), value + 2, value + 2 + length);
                break;
            }
            case Storage::Chars: {
                // With trimBlanks, a CHAR(5) holding "ab" padded with three spaces is stored as
                // length 2 and the two bytes.
                size_t length = column.length;
                while (column.trimBlanks && length > 0 && value[length - 1] == ' ') --length;
                putVarint(out, length);
                out.insert(out.end(), value, value + length);
                break;
            }
            case Storage::Number: {
                std::int64_t number = 0;
                // column.length picks the width read; any length other than 1, 2 or 4 is read as 8
                // bytes.
                switch (column.length) {
                    case 1:
                        number = *value;
                        break;
                    case 2:
                        number = load<std::int16_t>(value);
                        break;
                    case 4:
                        number = load<std::int32_t>(value);
                        break;
                    default:
                        number = load<std::int64_t>(value);
                        break;
                }
                putVarint(out, zigzag(number));
                break;
            }
            case Storage::Fixed:
                out.insert(out.end(), value, value + column.length);
                break;
            case Storage::None:
                break;
        }
    }
}

void RowStore::appendNullRow() {
    // Every bit is set, including the unused bits past the last column, and no values follow the
    // bitmap.
    scratch_.assign((layout_.size() + 7) / 8, 0xFF);
    store(scratch_);
}

// Reaching column k decodes each earlier non-null value to find where k begins. A row past size()
// throws out_of_range through at(), and the column check up front guarantees the walk stops.
RowStore::Cell RowStore::cell(size_t row, size_t column) const {
    if (column >= layout_.size()) throw std::out_of_range("RowStore: no such column");
    const unsigned char* bitmap = rows_.at(row);
    auto isNullAt = [&](size_t i) { return (bitmap[i / 8] >> (i % 8)) & 1; };
    const unsigned char* p = bitmap + (layout_.size() + 7) / 8;
    // Skip the stored values before the column.
    for (size_t i = 0;; ++i) {
        // A null column stored nothing, so the walk skips it without moving p; when it is the one
        // asked for, the default Cell reports null.
        const Layout& layout = layout_[i];
        if (isNullAt(i)) {
            if (i == column) return {};
            continue;
        }
        // bytes points into a block and stays valid only until clear or reset frees the blocks.
        Cell cell{false, 0, {}};
        switch (layout.storage) {
            case Storage::Text:
            case Storage::Chars: {
                auto length = getVarint(p);
                cell.bytes = {reinterpret_cast<const char*>(p), static_cast<size_t>(length)};
                p += length;
                break;
            }
            case Storage::Number:
                cell.number = unzigzag(getVarint(p));
                break;
            case Storage::Fixed:
                cell.bytes = {reinterpret_cast<const char*>(p), layout.length};
                p += layout.length;
                break;
            case Storage::None:
                break;
        }
        if (i == column) return cell;
    }
}

size_t RowStore::memoryUsage() const {
    // Counts the blocks and the capacity of rows_, but not layout_ or scratch_.
    return blockBytes_ + rows_.capacity() * sizeof(const unsigned char*);
}

}  // namespace db

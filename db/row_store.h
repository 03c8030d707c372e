#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "db/column_info.h"

namespace db {

// The fetched rows of a result, each packed into one compact run of bytes:
// a null bitmap, then every non-null value in its shortest form (integers
// and dates as variable-length numbers, texts as length and bytes, BLOBs as
// their 8-byte id). Values are decoded only when read. Runs live in large
// blocks, so a row costs its packed size plus one pointer.
class RowStore {
  public:
    // One stored value: the number of an integer, date, time or boolean
    // column, or the bytes of any other.
    struct Cell {
        bool isNull = true;
        std::int64_t number = 0;
        std::string_view bytes;
    };

    void reset(const std::vector<ColumnInfo>& columns);
    void clear();

    // Packs one row of a Firebird message laid out as the columns say.
    void appendMessage(const unsigned char* message);
    // Packs a few rows at once into one piece of exactly their size (or
    // into the room left in the last one): a keyed result's block of rows
    // costs what it holds, not a block of the store's growing size.
    void appendMessages(const std::vector<const unsigned char*>& messages);
    // Adds a row whose columns are all null.
    void appendNullRow();

    size_t size() const { return rows_.size(); }
    Cell cell(size_t row, size_t column) const;

    // Bytes held for the rows (blocks and row pointers).
    size_t memoryUsage() const;

  private:
    enum class Storage : std::uint8_t { Text, Chars, Number, Fixed, None };
    struct Layout {
        Storage storage;
        unsigned offset;
        unsigned nullOffset;
        unsigned length;  // message bytes of a fixed value or of a CHAR
        bool trimBlanks;  // CHAR in a text character set: drop the padding
    };

    unsigned char* allocate(size_t size);
    unsigned char* allocateExact(size_t size);
    // Packs a message into scratch_.
    void pack(const unsigned char* message);
    void store(const std::vector<unsigned char>& packed);

    std::vector<Layout> layout_;
    std::vector<std::unique_ptr<unsigned char[]>> blocks_;
    size_t blockBytes_ = 0;
    size_t used_ = 0;
    size_t capacity_ = 0;
    std::vector<const unsigned char*> rows_;
    std::vector<unsigned char> scratch_;
};

}  // namespace db

#pragma once

#include <vector>

#include "db/firebird_client.h"

namespace db {

// An open result set, fetched forward one row at a time into one buffer
// laid out as the statement's columns describe.
class Cursor {
  public:
    Cursor() = default;
    Cursor(fb::Ref<Firebird::IResultSet> handle, unsigned messageLength)
        : handle_(std::move(handle)), buffer_(messageLength) {}

    bool isOpen() const { return static_cast<bool>(handle_); }
    // Fetches the next row into row(); false at the end, which closes it.
    bool fetch();
    const unsigned char* row() const { return buffer_.data(); }
    std::size_t rowLength() const { return buffer_.size(); }
    // Closes it; a failure only drops the handle.
    void close() noexcept;

  private:
    fb::Ref<Firebird::IResultSet> handle_;
    std::vector<unsigned char> buffer_;
};

}  // namespace db

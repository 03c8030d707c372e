#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "db/attachment.h"
#include "db/column_info.h"
#include "db/cursor.h"
#include "db/firebird_client.h"
#include "db/value.h"

namespace db {

// A statement prepared once with "?" placeholders, run any number of times
// with typed values in any transaction of its attachment.
class Statement {
  public:
    static Statement prepare(Attachment& attachment, Transaction& transaction,
                             std::string_view sql);

    Statement() = default;
    Statement(Statement&&) noexcept = default;
    Statement& operator=(Statement&&) noexcept = default;

    bool isPrepared() const { return static_cast<bool>(handle_); }
    // True for a SELECT: open() it as a cursor.
    bool returnsRows() const;
    size_t parameterCount() const { return parameterCount_; }
    const std::vector<ColumnInfo>& columns() const { return columns_; }

    // Runs it and returns the number of rows it inserted, changed or deleted.
    std::uint64_t execute(Transaction& transaction, const std::vector<Value>& parameters = {});
    Cursor open(Transaction& transaction, const std::vector<Value>& parameters = {});

    // Frees it on the server; a failure only drops the handle.
    void free() noexcept;

  private:
    Firebird::IAttachment* attachment_ = nullptr;  // owned by the caller's Attachment
    fb::Ref<Firebird::IStatement> handle_;
    fb::Ref<Firebird::IMessageMetadata> input_;
    fb::Ref<Firebird::IMessageMetadata> output_;
    std::vector<ColumnInfo> columns_;
    size_t parameterCount_ = 0;
    unsigned type_ = 0;
    unsigned outputLength_ = 0;
};

}  // namespace db

#pragma once

#include <vector>

#include "db/firebird_client.h"
#include "db/value.h"

namespace db {

// The input message of a statement, typed after the values: Firebird
// converts each to the parameter's own type. A null keeps the parameter's
// type; a value for a BLOB parameter is written as a new BLOB first.
class InputMessage {
  public:
    InputMessage(Firebird::IAttachment* attachment, Firebird::ITransaction* transaction,
                 Firebird::IMessageMetadata* described, const std::vector<Value>& values);

    Firebird::IMessageMetadata* metadata() const { return metadata_.get(); }
    unsigned char* buffer() { return buffer_.empty() ? nullptr : buffer_.data(); }

  private:
    fb::Ref<Firebird::IMessageMetadata> metadata_;
    std::vector<unsigned char> buffer_;
};

}  // namespace db

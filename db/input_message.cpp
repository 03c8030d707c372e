/*
 * Builds the input message for a prepared statement from a list of Values. It first rewrites the
 * described metadata so that each non-null, non-BLOB parameter takes the type of its value, which
 * leaves Firebird to convert to the declared type. It then lays out a zeroed buffer from the new
 * metadata and writes each value and its null flag at the offsets that metadata gives. A value for
 * a BLOB parameter is first stored as a new BLOB in the given transaction, and its id is written
 * in its place.
 */
#include "db/input_message.h"

#include <ibase.h>

#include <cstdio>
#include <cstring>

#include "db/blob.h"

namespace db {

namespace {

constexpr unsigned kUtf8 = 4;
constexpr unsigned kOctets = 1;
constexpr size_t kMaxVaryingBytes = 32765;

// The contents a value gives to a BLOB parameter.
std::string blobContents(const Value& value) {
    // Texts and bytes go into the BLOB as they are, and numbers go in as their decimal text. Any
    // other kind, such as a date, throws.
    if (auto* text = std::get_if<std::string>(&value)) return *text;
    if (auto* bytes = std::get_if<Bytes>(&value)) return bytes->data;
    if (auto* number = std::get_if<std::int64_t>(&value)) return std::to_string(*number);
    if (auto* real = std::get_if<double>(&value)) {
        char text[32];
        // %.17g gives enough digits to read the same double back from the text.
        std::snprintf(text, sizeof text, "%.17g", *real);
        return text;
    }
    throw DatabaseError("Dieser Wert kann nicht in einem BLOB gespeichert werden");
}

void setVarying(fb::StatusWrapper* status, Firebird::IMetadataBuilder* builder, unsigned index,
                size_t size, unsigned charSet) {
    // A value longer than this limit throws before any metadata is changed.
    if (size > kMaxVaryingBytes)
        throw DatabaseError("Parameterwert zu lang (" + std::to_string(size) + " Bytes)");
    builder->setType(status, index, SQL_VARYING);
    // An empty value still declares a length of 1, while writeVarying stores its actual length of
    // 0.
    builder->setLength(status, index, static_cast<unsigned>(size == 0 ? 1 : size));
    builder->setCharSet(status, index, charSet);
}

void setFixed(fb::StatusWrapper* status, Firebird::IMetadataBuilder* builder, unsigned index,
              unsigned type, unsigned length) {
    builder->setType(status, index, type);
    builder->setLength(status, index, length);
    // A scale of 0 keeps Firebird from reading the integer as a scaled decimal.
    builder->setScale(status, index, 0);
}

void writeVarying(unsigned char* place, std::string_view data) {
    auto length = static_cast<ISC_USHORT>(data.size());
    // A VARCHAR in a message is a two-byte length followed by the bytes.
    std::memcpy(place, &length, sizeof length);
    std::memcpy(place + sizeof length, data.data(), data.size());
}

template <class T>
void writeFixed(unsigned char* place, T value) {
    std::memcpy(place, &value, sizeof value);
}

ISC_DATE encodeDate(const std::chrono::year_month_day& date) {
    // The year goes through int first, because std::chrono::year converts only to int.
    return fb::util()->encodeDate(static_cast<unsigned>(static_cast<int>(date.year())),
                                  static_cast<unsigned>(date.month()),
                                  static_cast<unsigned>(date.day()));
}

ISC_TIME encodeTime(std::chrono::microseconds timeOfDay) {
    auto micros = timeOfDay.count();
    // The fraction is in ten-thousandths of a second, for example 13:05:07.123456 gives hours 13,
    // minutes 5, seconds 7 and fraction 1234.
    auto seconds = micros / 1000000;
    return fb::util()->encodeTime(
        static_cast<unsigned>(seconds / 3600), static_cast<unsigned>(seconds / 60 % 60),
        static_cast<unsigned>(seconds % 60), static_cast<unsigned>(micros % 1000000 / 100));
}

}  // namespace

// Every Firebird call inside runs under one guarded status, so any engine error comes out as
// FirebirdError.
InputMessage::InputMessage(Firebird::IAttachment* attachment, Firebird::ITransaction* transaction,
                           Firebird::IMessageMetadata* described,
                           const std::vector<Value>& values) {
    fb::guarded([&](fb::StatusWrapper* status) {
        unsigned count = described->getCount(status);
        // A wrong number of values throws before anything is built.
        if (values.size() != count)
            throw DatabaseError("Die Anweisung erwartet " + std::to_string(count) +
                                " Parameter, gegeben sind " + std::to_string(values.size()));
        // With no parameters, metadata_ stays empty and buffer() returns nullptr.
        if (count == 0) return;

        // Choose the message type of every parameter after its value.
        fb::Ref<Firebird::IMetadataBuilder> builder(described->getBuilder(status));
        std::vector<bool> isBlob(count);
        for (unsigned i = 0; i < count; ++i) {
            // Clearing the low bit (Firebird's nullable flag) leaves the base type to compare with
            // SQL_BLOB.
            isBlob[i] = (described->getType(status, i) & ~1u) == SQL_BLOB;
            const Value& value = values[i];
            // Null values and BLOB parameters keep the described type, so for a null only its null
            // flag is written below.
            if (isNull(value) || isBlob[i]) continue;
            if (auto* text = std::get_if<std::string>(&value)) {
                setVarying(status, builder.get(), i, text->size(), kUtf8);
            } else if (auto* bytes = std::get_if<Bytes>(&value)) {
                setVarying(status, builder.get(), i, bytes->data.size(), kOctets);
            } else if (std::holds_alternative<std::int64_t>(value)) {
                setFixed(status, builder.get(), i, SQL_INT64, sizeof(ISC_INT64));
            } else if (std::holds_alternative<double>(value)) {
                setFixed(status, builder.get(), i, SQL_DOUBLE, sizeof(double));
            } else if (std::holds_alternative<std::chrono::year_month_day>(value)) {
                setFixed(status, builder.get(), i, SQL_TYPE_DATE, sizeof(ISC_DATE));
            } else if (std::holds_alternative<Timestamp>(value)) {
                setFixed(status, builder.get(), i, SQL_TIMESTAMP, sizeof(ISC_TIMESTAMP));
            }
        }
        // The offsets and message length are read from the rebuilt metadata, because a changed
        // type moves every field after it.
        metadata_.reset(builder->getMetadata(status));
        // The buffer starts zeroed, so a null parameter's data bytes stay zero.
        buffer_.assign(metadata_->getMessageLength(status), 0);

        for (unsigned i = 0; i < count; ++i) {
            const Value& value = values[i];
            unsigned char* place = buffer_.data() + metadata_->getOffset(status, i);
            auto* nullFlag =
                reinterpret_cast<short*>(buffer_.data() + metadata_->getNullOffset(status, i));
            *nullFlag = isNull(value) ? -1 : 0;
            if (isNull(value)) continue;
            if (isBlob[i]) {
                // The BLOB is created and filled in the caller's transaction, and only its id goes
                // into the message.
                writeFixed(place, writeBlob(attachment, transaction, blobContents(value)));
            } else if (auto* text = std::get_if<std::string>(&value)) {
                writeVarying(place, *text);
            } else if (auto* bytes = std::get_if<Bytes>(&value)) {
                writeVarying(place, bytes->data);
            } else if (auto* number = std::get_if<std::int64_t>(&value)) {
                // The explicit type argument writes exactly the eight bytes that SQL_INT64
                // declared.
                writeFixed<ISC_INT64>(place, *number);
            } else if (auto* real = std::get_if<double>(&value)) {
                writeFixed(place, *real);
            } else if (auto* date = std::get_if<std::chrono::year_month_day>(&value)) {
                writeFixed(place, encodeDate(*date));
            } else if (auto* stamp = std::get_if<Timestamp>(&value)) {
                writeFixed(place,
                           ISC_TIMESTAMP{encodeDate(stamp->date), encodeTime(stamp->timeOfDay)});
            }
        }
    });
}

}  // namespace db

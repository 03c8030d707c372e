/*
 * Streams a BLOB in and out in segments of kSegmentSize bytes, inside fb::guarded, which hands
 * each engine call a status wrapper.
 */
#include "db/blob.h"

#include <algorithm>

namespace db {

namespace {
constexpr unsigned kSegmentSize = 32768;
}

std::string readBlob(Firebird::IAttachment* attachment, Firebird::ITransaction* transaction,
                     const ISC_QUAD& id) {
    return fb::guarded([&](fb::StatusWrapper* status) {
        ISC_QUAD blobId = id;
        fb::Ref<Firebird::IBlob> blob(
            attachment->openBlob(status, transaction, &blobId, 0, nullptr));
        std::string data;
        char segment[kSegmentSize];
        for (;;) {
            unsigned length = 0;
            // RESULT_SEGMENT marks a part of a segment that did not fit the buffer, RESULT_OK a
            // whole one; any other result, the end of the BLOB included, ends the loop.
            int result = blob->getSegment(status, sizeof segment, segment, &length);
            if (result != Firebird::IStatus::RESULT_OK &&
                result != Firebird::IStatus::RESULT_SEGMENT)
                break;
            data.append(segment, length);
        }
        blob->close(status);
        blob.forget();
        return data;
    });
}

ISC_QUAD writeBlob(Firebird::IAttachment* attachment, Firebird::ITransaction* transaction,
                   std::string_view data) {
    return fb::guarded([&](fb::StatusWrapper* status) {
        ISC_QUAD blobId{};
        fb::Ref<Firebird::IBlob> blob(
            attachment->createBlob(status, transaction, &blobId, 0, nullptr));
        // For example, 70,000 bytes go as segments of 32768, 32768 and 4464; empty data writes no
        // segment but still creates and closes the BLOB.
        for (size_t at = 0; at < data.size(); at += kSegmentSize) {
            size_t length = std::min<size_t>(kSegmentSize, data.size() - at);
            blob->putSegment(status, static_cast<unsigned>(length), data.data() + at);
        }
        blob->close(status);
        blob.forget();
        return blobId;
    });
}

}  // namespace db

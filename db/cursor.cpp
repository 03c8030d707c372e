/*
 * Reads an open Firebird result set one row at a time into the cursor's own buffer, and closes the
 * result set once no row is left.
 */
#include "db/cursor.h"

namespace db {

bool Cursor::fetch() {
    if (!handle_) return false;
    bool fetched = fb::guarded([&](fb::StatusWrapper* status) {
        return handle_->fetchNext(status, buffer_.data()) == Firebird::IStatus::RESULT_OK;
    });
    // At the end of the result the handle is closed at once, so later fetch() calls return false
    // without asking the engine.
    if (!fetched) close();
    return fetched;
}

void Cursor::close() noexcept {
    fb::finishQuietly(handle_, [](auto* cursor, auto* status) { cursor->close(status); });
}

}  // namespace db

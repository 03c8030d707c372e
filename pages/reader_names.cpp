/*
 * Decides per session whether a borrower's name may be shown, and applies that to the grid's rows
 * and to the details page's fields. PrivateReaderRows and PrivateReaderFields pass every request
 * through to the wrapped source except READERNAME, which they check against the same record's
 * READERID through readerNameVisible.
 */
#include "pages/reader_names.h"

#include <strings.h>

#include "server/server_controller.h"
#include "server/user_session.h"
#include "web/page/session.h"

namespace pages {
namespace {

bool namesPrivate(const web::Session& session) {
    return server::sessionOf(session).controller().ReaderNamesShown() == server::ReaderNames::Own;
}

bool isReaderName(std::string_view column) {
    // Matches only the whole column name READERNAME, in any case.
    return column.size() == 10 && strncasecmp(column.data(), "READERNAME", 10) == 0;
}

// The reader id of a title's borrower in a query row; none for a title not lent.
std::optional<std::int64_t> borrowerOf(db::Field field) {
    if (field.isNull()) return std::nullopt;
    return field.asLargeInt();
}

}  // namespace

bool readerNameVisible(const web::Session& session, std::optional<std::int64_t> readerId) {
    // A title not lent, names shown to all, or a visitor at the server machine needs no check;
    // otherwise only a logged-in reader sees his own name, and UserID 0 matches no borrower.
    if (!readerId || !namesPrivate(session) || session.isLocalPeer()) return true;
    const server::TIWUserSession& user = server::sessionOf(session);
    return user.UserID > 0 && user.UserID == *readerId;
}

data::ReaderColumns freeClauseReaderColumns(const web::Session& session) {
    return namesPrivate(session) ? data::ReaderColumns::Refused : data::ReaderColumns::Allowed;
}

bool PrivateReaderRows::hidden(int row, std::string_view column) {
    if (!isReaderName(column)) return false;
    db::Query& query = rows_.dataSet();
    // The borrower is read from READERID of the same row, so the result list must carry that
    // column.
    db::Field borrower = query.fieldAt(row, query.fieldByName("READERID").index());
    return !readerNameVisible(session_, borrowerOf(borrower));
}

std::string PrivateReaderRows::text(int row, std::string_view column) {
    return hidden(row, column) ? kLentToAnother : rows_.text(row, column);
}

std::string PrivateReaderRows::value(int row, std::string_view column) {
    return hidden(row, column) ? kLentToAnother : rows_.value(row, column);
}

std::string PrivateReaderFields::fieldText(std::string_view field) {
    if (isReaderName(field)) {
        db::Query& query = fields_.dataSet();
        if (query.isOpen() && !query.isEmpty() &&
            !readerNameVisible(session_, borrowerOf(query.fieldByName("READERID"))))
            return kLentToAReader;
    }
    return fields_.fieldText(field);
}

}  // namespace pages

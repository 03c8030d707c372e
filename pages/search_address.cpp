/*
 * Turns the search address into a search on the catalogue page, and builds that address from a
 * term and field. openSearchAddress returns the session to its main form, parses the query after
 * "?", refuses an overlong term with a message, and hands searchEntered a TitleQuery based on the
 * session's current one.
 */
#include "pages/search_address.h"

#include <cctype>

#include "pages/main_unit.h"
#include "pages/search_terms.h"
#include "web/page/form_values.h"
#include "web/page/session.h"

namespace pages {

namespace {

constexpr std::string_view kEveryFieldValue = "alle";

std::string percentEncoded(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string encoded;
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            encoded += static_cast<char>(c);
        } else {
            encoded += '%';
            // High nibble, then low nibble: a comma, byte 0x2C, becomes "%2C", and each byte of a
            // multibyte character is encoded the same way.
            encoded += kHex[c >> 4];
            encoded += kHex[c & 0xF];
        }
    }
    return encoded;
}

}  // namespace

void openSearchAddress(web::Session& session, std::string_view rest) {
    auto* catalogue = dynamic_cast<TfrmBuchliste*>(session.backToMainForm());
    if (!catalogue || rest.empty() || rest.front() != '?') return;
    web::FormValues values;
    try {
        values = web::FormValues::parse(rest.substr(1));
    } catch (const web::BadRequest&) {
        return;
    }
    std::string term = values.get("begriff");
    if (term.empty()) return;
    if (termTooLong(term)) {
        session.showMessage(kTermTooLong);
        return;
    }
    // Starting from the session's query keeps its sort column and direction.
    TitleQuery query = catalogue->sessionQuery();
    query.term = std::move(term);
    query.field =
        values.get("in") == kEveryFieldValue ? data::SearchField::Every : data::SearchField::Title;
    catalogue->searchEntered(query);
}

std::string searchAddressFor(std::string_view term, data::SearchField field) {
    std::string address = std::string(kSearchAddress) + "?begriff=" + percentEncoded(term);
    if (field == data::SearchField::Every) address += "&in=" + std::string(kEveryFieldValue);
    return address;
}

}  // namespace pages

#include "pages/suggestion_address.h"

#include "data/catalogue_snapshot.h"
#include "pages/search_address.h"
#include "public_pages/title_id.h"
#include "public_pages/title_page.h"
#include "web/page/form_values.h"

namespace pages {

namespace {

// What was typed, without what lies beyond the first kMostTypedCharacters
// characters (UTF-8) and without blanks around it.
std::string typedTerm(std::string_view target) {
    std::size_t mark = target.find('?');
    if (mark == std::string_view::npos) return {};
    std::string term;
    try {
        term = web::FormValues::parse(target.substr(mark + 1)).get("begriff");
    } catch (const web::BadRequest&) {
        return {};
    }
    std::size_t characters = 0;
    for (std::size_t i = 0; i < term.size(); ++i)
        if ((static_cast<unsigned char>(term[i]) & 0xC0) != 0x80 &&
            ++characters > kMostTypedCharacters) {
            term.resize(i);
            break;
        }
    // Blanks around it mean nothing to a suggestion.
    std::size_t first = term.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return term.substr(first, term.find_last_not_of(' ') + 1 - first);
}

// A title opens in the visitor's session, as its link in the list does.
std::string titleAddress(std::int32_t id) {
    return std::string(public_pages::kTitleAddressPrefix) + std::to_string(id) + "?" +
           std::string(public_pages::kOpenInCatalogueFlag) + "=1";
}

// An author's name is searched in every field, its comma ("Lindgren,
// Astrid") no part of a word.
std::string authorSearchAddress(std::string name) {
    for (char& c : name)
        if (c == ',') c = ' ';
    return searchAddressFor(name, data::SearchField::Every);
}

}  // namespace

web::HttpResponse suggestionsAnswer(const web::HttpRequest& request,
                                    const data::CatalogueSnapshot* snapshot) {
    std::string_view target = request.target;
    if (target.substr(0, target.find('?')) != kSuggestionsAddress)
        return web::plainResponse(404, "Not Found");
    std::string typed = typedTerm(target);
    std::string body = "[";
    if (snapshot && !typed.empty()) {
        for (const data::Suggestion& suggestion : snapshot->suggestions(typed, kMostSuggestions)) {
            if (body.size() > 1) body += ',';
            body += "{\"text\":";
            body += public_pages::jsonStringInScript(suggestion.text);
            const bool title = suggestion.kind == data::Suggestion::Kind::Title;
            body += title ? ",\"art\":\"titel\",\"id\":" + std::to_string(suggestion.titleId)
                          : std::string(",\"art\":\"autor\"");
            body += ",\"adresse\":";
            body += public_pages::jsonStringInScript(title ? titleAddress(suggestion.titleId)
                                                           : authorSearchAddress(suggestion.text));
            body += '}';
        }
    }
    body += "]";
    web::HttpResponse response;
    response.setHeader("Content-Type", "application/json; charset=utf-8");
    // The same for everyone, and fresh within the index's own delay.
    response.setHeader("Cache-Control", "public, max-age=60");
    response.body = std::move(body);
    return response;
}

}  // namespace pages

/*
 * Decodes URL-encoded fields into a name-to-value map. parse splits on '&' and '=', decode undoes
 * '+' and percent escapes and checks UTF-8, and the getters read the map.
 */
#include "web/page/form_values.h"

#include <charconv>

#include "common/text_encoding.h"

namespace web {
namespace {

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string decode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '+') {
            out += ' ';
        } else if (c == '%') {
            // Both hex digits must lie inside the text, so "%4" at the end or "%zz" throws
            // BadRequest.
            int high = i + 2 < text.size() ? hexDigit(text[i + 1]) : -1;
            int low = i + 2 < text.size() ? hexDigit(text[i + 2]) : -1;
            if (high < 0 || low < 0) throw BadRequest("broken percent escape in form data");
            out += static_cast<char>(high * 16 + low);
            i += 2;
        } else {
            out += c;
        }
    }
    // UTF-8 is checked only after the whole field is decoded, so a character escaped as several
    // percent bytes is judged as a whole.
    if (!common::isValidUtf8(out)) throw BadRequest("form data is not UTF-8");
    return out;
}

}  // namespace

FormValues FormValues::parse(std::string_view encoded) {
    FormValues values;
    while (!encoded.empty()) {
        std::size_t end = encoded.find('&');
        std::string_view pair = encoded.substr(0, end);
        encoded = end == std::string_view::npos ? std::string_view() : encoded.substr(end + 1);
        // Empty pairs, as in "a=1&&b=2" or after a trailing '&', are skipped. A pair without '='
        // gets an empty value.
        if (pair.empty()) continue;
        std::size_t equals = pair.find('=');
        std::string name = decode(pair.substr(0, equals));
        std::string value =
            equals == std::string_view::npos ? std::string() : decode(pair.substr(equals + 1));
        // A repeated name keeps its last value: "a=1&a=2" leaves a as "2".
        values.values_.insert_or_assign(std::move(name), std::move(value));
    }
    return values;
}

const std::string* FormValues::find(std::string_view name) const {
    auto it = values_.find(name);
    return it == values_.end() ? nullptr : &it->second;
}

std::string FormValues::get(std::string_view name) const {
    const std::string* value = find(name);
    return value ? *value : std::string();
}

int FormValues::getInt(std::string_view name, int fallback) const {
    const std::string* value = find(name);
    if (!value) return fallback;
    int number = 0;
    auto [end, error] = std::from_chars(value->data(), value->data() + value->size(), number);
    // The number must use the whole text. "12x", "", "+5" and values beyond int range all give
    // fallback, while "-3" gives -3.
    return error == std::errc() && end == value->data() + value->size() ? number : fallback;
}

}  // namespace web

/*
 * Loads an INI file into memory once and answers lookups from a flat list of entries. The
 * constructor reads the raw bytes, decodeFile picks the encoding by byte-order mark and turns the
 * bytes into UTF-16, and parse walks the text line by line. While it walks, it keeps the current
 * section and appends one Entry per key line, with the section and key case-folded and the value
 * in UTF-8. readString folds its arguments the same way and scans entries_ in file order, so the
 * first matching entry wins.
 */
#include "common/ini_file.h"

#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include <fstream>
#include <iterator>

#include "common/text_encoding.h"

namespace common {
namespace {

bool isBlank(char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\v' || c == u'\f';
}

std::u16string_view trim(std::u16string_view text) {
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
    return text;
}

std::u16string foldCase(std::u16string_view text) {
    if (text.empty()) return {};
    // Full case folding can turn one unit into several, as ß folds to "ss", so the buffer is three
    // times the input.
    std::u16string folded(text.size() * 3, u'\0');
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = u_strFoldCase(folded.data(), static_cast<int32_t>(folded.size()), text.data(),
                                   static_cast<int32_t>(text.size()), U_FOLD_CASE_DEFAULT, &status);
    // If folding fails, the unfolded text is used, so that name then matches only in its exact
    // case.
    if (U_FAILURE(status)) return std::u16string(text);
    folded.resize(static_cast<size_t>(length));
    return folded;
}

std::u16string utf16FromBytes(std::string_view bytes, bool bigEndian) {
    std::u16string text;
    text.reserve(bytes.size() / 2);
    // The loop needs two bytes per unit, so a trailing odd byte is dropped: 5 bytes give 2 units.
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        auto first = static_cast<unsigned char>(bytes[i]);
        auto second = static_cast<unsigned char>(bytes[i + 1]);
        // In little-endian order the second byte is the high one: bytes 0x41 0x00 give U+0041.
        text += bigEndian ? char16_t(first << 8 | second) : char16_t(second << 8 | first);
    }
    return text;
}

// Decodes the file by its byte-order mark; without one it is Windows-1252.
std::u16string decodeFile(std::string_view bytes) {
    if (bytes.starts_with("\xFF\xFE")) return utf16FromBytes(bytes.substr(2), false);
    if (bytes.starts_with("\xFE\xFF")) return utf16FromBytes(bytes.substr(2), true);
    if (bytes.starts_with("\xEF\xBB\xBF")) return utf8ToUtf16(bytes.substr(3));
    return utf8ToUtf16(windows1252ToUtf8(bytes));
}

std::u16string_view withoutQuotes(std::u16string_view value) {
    // Only one pair of matching quotes goes: 'abc' gives abc, but 'abc" stays as it is, and a lone
    // quote character is kept.
    if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') &&
        value.back() == value.front()) {
        value.remove_prefix(1);
        value.remove_suffix(1);
    }
    return value;
}

std::u16string_view cutToMaxLength(std::u16string_view value) {
    if (value.size() <= IniFile::kMaxValueLength) return value;
    value = value.substr(0, IniFile::kMaxValueLength);
    // Never keep half of a surrogate pair.
    if (value.back() >= 0xD800 && value.back() <= 0xDBFF) value.remove_suffix(1);
    return value;
}

}  // namespace

IniFile::IniFile(std::filesystem::path path) : path_(std::move(path)) {
    std::ifstream file(path_, std::ios::binary);
    // A file that cannot be opened leaves entries_ empty, so every readString returns its default.
    if (!file) return;
    std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (file.bad()) return;
    parse(decodeFile(bytes));
}

void IniFile::parse(std::u16string_view text) {
    std::u16string section;
    bool inSection = false;  // keys before the first section header belong to none
    while (!text.empty()) {
        // Splitting on either character makes "\r\n" yield an empty line between the two, which
        // the empty-line check below skips.
        size_t end = text.find_first_of(u"\r\n");
        std::u16string_view line = trim(text.substr(0, end));
        // The last line may have no line end; npos then takes in the rest of the text.
        text.remove_prefix(end == std::u16string_view::npos ? text.size() : end + 1);

        if (line.empty() || line.front() == u';') continue;
        if (line.front() == u'[') {
            size_t close = line.rfind(u']');
            // Without ']' the rest of the line is the name: "[abc" gives "abc". With several ']'
            // the last one closes, so "[a]b]" gives "a]b".
            if (close == std::u16string_view::npos) close = line.size();
            section = foldCase(trim(line.substr(1, close - 1)));
            inSection = true;
            continue;
        }
        size_t equals = line.find(u'=');
        // Key lines before the first header, and lines without '=', are ignored.
        if (!inSection || equals == std::u16string_view::npos) continue;
        // Blanks are trimmed before the quotes are removed, so blanks inside quotes stay: " a "
        // keeps both of its blanks.
        std::u16string_view value = cutToMaxLength(withoutQuotes(trim(line.substr(equals + 1))));
        entries_.push_back({section, foldCase(trim(line.substr(0, equals))), utf16ToUtf8(value)});
    }
}

std::string IniFile::readString(std::string_view section, std::string_view key,
                                std::string_view defaultValue) const {
    std::u16string wantedSection = foldCase(utf8ToUtf16(section));
    std::u16string wantedKey = foldCase(utf8ToUtf16(key));
    for (const Entry& entry : entries_) {
        // The scan is linear and stops at the first match, so a later duplicate is never returned.
        if (entry.section == wantedSection && entry.key == wantedKey) return entry.value;
    }
    return std::string(defaultValue);
}

}  // namespace common

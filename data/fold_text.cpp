#include "data/fold_text.h"

#include <cstdint>

namespace data {

namespace {

// The base letters of U+00C0 .. U+00FF and U+0100 .. U+017F; '-' is no
// letter, '1' stands for "ss", '2' for "ae", '3' for "th", '4' for "ij",
// '5' for "oe".
constexpr std::string_view kLatin1 =
    "aaaaaa2ceeeeiiiidnooooo-ouuuuy31"
    "aaaaaa2ceeeeiiiidnooooo-ouuuuy3y";
constexpr std::string_view kLatinExtendedA =
    "aaaaaa"
    "cccccccc"
    "dddd"
    "eeeeeeeeee"
    "gggggggg"
    "hhhh"
    "iiiiiiiiii"
    "44"
    "jj"
    "kkk"
    "llllllllll"
    "nnnnnnnnn"
    "oooooo"
    "55"
    "rrrrrr"
    "ssssssss"
    "tttttt"
    "uuuuuuuuuuuu"
    "ww"
    "yyy"
    "zzzzzz"
    "s";
static_assert(kLatin1.size() == 0x40 && kLatinExtendedA.size() == 0x80);

enum class Kind { Letter, Apostrophe, Boundary };

// The next code point of the text from at (moved past it); a byte that
// starts no valid sequence is read as U+FFFF, which ends a word.
std::uint32_t nextCodePoint(std::string_view text, std::size_t& at) {
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    unsigned char first = byte(at);
    std::size_t length = first < 0x80         ? 1
                         : (first >> 5) == 6  ? 2
                         : (first >> 4) == 14 ? 3
                         : (first >> 3) == 30 ? 4
                                              : 0;
    if (length == 0 || at + length > text.size()) {
        ++at;
        return 0xFFFF;
    }
    std::uint32_t code = length == 1 ? first : first & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) {
            ++at;
            return 0xFFFF;
        }
        code = code << 6 | (byte(at + i) & 0x3F);
    }
    at += length;
    return code;
}

void appendUtf8(std::uint32_t code, std::string& out) {
    if (code < 0x800) {
        out += static_cast<char>(0xC0 | code >> 6);
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | code >> 12);
        out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | code >> 18);
        out += static_cast<char>(0x80 | (code >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
    }
    out += static_cast<char>(0x80 | (code & 0x3F));
}

// Appends one folded ASCII letter to the word, leaving out the "e" of "ae",
// "oe" and "ue" (but not of "que").
void appendLetter(char letter, std::string& word) {
    if (letter == 'e' && !word.empty()) {
        char last = word.back();
        bool afterQ = word.size() >= 2 && word[word.size() - 2] == 'q';
        if (last == 'a' || last == 'o' || (last == 'u' && !afterQ)) return;
    }
    word += letter;
}

void appendBase(char base, std::string& word) {
    switch (base) {
        case '1':
            appendLetter('s', word);
            appendLetter('s', word);
            break;
        case '2':
            appendLetter('a', word);
            appendLetter('e', word);
            break;
        case '3':
            appendLetter('t', word);
            appendLetter('h', word);
            break;
        case '4':
            appendLetter('i', word);
            appendLetter('j', word);
            break;
        case '5':
            appendLetter('o', word);
            appendLetter('e', word);
            break;
        default:
            appendLetter(base, word);
    }
}

// Folds one character onto the end of the word, or says it is none.
Kind fold(std::uint32_t code, std::string& word) {
    if (code < 0x80) {
        if (code >= 'A' && code <= 'Z') code += 'a' - 'A';
        if ((code >= 'a' && code <= 'z') || (code >= '0' && code <= '9')) {
            appendLetter(static_cast<char>(code), word);
            return Kind::Letter;
        }
        return code == '\'' || code == '`' ? Kind::Apostrophe : Kind::Boundary;
    }
    if (code == 0xB4 || code == 0x2BC || code == 0x2018 || code == 0x2019) return Kind::Apostrophe;
    if (code >= 0xC0 && code < 0x180) {
        char base = code < 0x100 ? kLatin1[code - 0xC0] : kLatinExtendedA[code - 0x100];
        if (base == '-') return Kind::Boundary;
        appendBase(base, word);
        return Kind::Letter;
    }
    if (code == 0x1E9E) {  // capital sharp s
        appendBase('1', word);
        return Kind::Letter;
    }
    // Punctuation, symbols, blanks and pictographs of the other blocks.
    bool symbol = code < 0xC0 || (code >= 0x2000 && code < 0x2C00) ||
                  (code >= 0x3000 && code < 0x3040) || (code >= 0xFE30 && code < 0xFE70) ||
                  (code >= 0xFF00 && code < 0xFF21) || code == 0xFFFF || code == 0xFFFD ||
                  (code >= 0x1F000 && code < 0x1FB00);
    if (symbol) return Kind::Boundary;
    // Greek and Cyrillic capitals in lower case; other letters as they are.
    if ((code >= 0x391 && code <= 0x3A9) || (code >= 0x410 && code <= 0x42F))
        code += 0x20;
    else if (code >= 0x400 && code <= 0x40F)
        code += 0x50;
    appendUtf8(code, word);
    return Kind::Letter;
}

}  // namespace

void forEachWord(
    std::string_view utf8,
    const std::function<void(std::string_view folded, std::string_view original)>& visit) {
    std::string word;
    std::size_t start = 0;
    std::size_t end = 0;  // of the word's last letter in the text
    auto finish = [&] {
        if (!word.empty()) visit(word, utf8.substr(start, end - start));
        word.clear();
    };
    for (std::size_t at = 0; at < utf8.size();) {
        std::size_t from = at;
        std::uint32_t code = nextCodePoint(utf8, at);
        bool wasEmpty = word.empty();
        switch (fold(code, word)) {
            case Kind::Letter:
                if (wasEmpty) start = from;
                end = at;
                break;
            case Kind::Apostrophe:
                break;
            case Kind::Boundary:
                finish();
                break;
        }
    }
    finish();
}

std::string foldText(std::string_view utf8) {
    std::string folded;
    forEachWord(utf8, [&](std::string_view word, std::string_view) {
        if (!folded.empty()) folded += ' ';
        folded += word;
    });
    return folded;
}

}  // namespace data

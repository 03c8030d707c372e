#include "data/free_clause_tokens.h"

namespace data::free_clause {
namespace {

bool isLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}
bool isHexDigit(char c) {
    return isDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}
bool isNameChar(char c) {
    return isLetter(c) || isDigit(c) || c == '_' || c == '$';
}
bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::string upper(std::string_view text) {
    std::string result(text);
    for (char& c : result) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return result;
}

// The whole character at pos, for a message about it.
std::string characterAt(std::string_view text, size_t pos) {
    size_t end = pos + 1;
    while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
    return std::string(text.substr(pos, end - pos));
}

// Splits the clause as Firebird reads it. Comments are refused rather than
// skipped, so no text can hide between what the check and the database see.
class Tokenizer {
  public:
    explicit Tokenizer(std::string_view text) : text_(text) {}

    std::vector<Token> tokens() {
        std::vector<Token> result;
        while (skipBlanks()) result.push_back(next());
        return result;
    }

  private:
    bool skipBlanks() {
        while (pos_ < text_.size() && isBlank(text_[pos_])) ++pos_;
        return pos_ < text_.size();
    }

    char at(size_t offset) const {
        return pos_ + offset < text_.size() ? text_[pos_ + offset] : '\0';
    }

    Token take(Kind kind, size_t length, std::string name = {}) {
        Token token{kind, std::string(text_.substr(pos_, length)), std::move(name)};
        pos_ += length;
        return token;
    }

    Token next() {
        char c = at(0);
        if ((c == '-' && at(1) == '-') || (c == '/' && at(1) == '*')) {
            throw Refused(kPrefix + "darf keine Kommentare enthalten.");
        }
        if (c == '\'') return quoted(Kind::String, '\'', "eine nicht abgeschlossene Zeichenkette.");
        if (c == '"') {
            return quoted(Kind::QuotedName, '"',
                          "einen nicht abgeschlossenen Namen in Anführungszeichen.");
        }
        if (isDigit(c) || (c == '.' && isDigit(at(1)))) return number();
        if (isLetter(c)) {
            size_t length = 1;
            while (isNameChar(at(length))) ++length;
            return take(Kind::Name, length, upper(text_.substr(pos_, length)));
        }
        for (std::string_view pair :
             {"<>", "!=", "~=", "^=", "<=", ">=", "!<", "!>", "~<", "~>", "^<", "^>", "||"}) {
            if (text_.substr(pos_, 2) == pair) return take(Kind::Symbol, 2);
        }
        if (std::string_view("=<>+-*/(),.").find(c) != std::string_view::npos) {
            return take(Kind::Symbol, 1);
        }
        throw Refused(kPrefix + "enthält ein nicht erlaubtes Zeichen: " + characterAt(text_, pos_));
    }

    // A literal or quoted name; the quote doubled stands for itself.
    Token quoted(Kind kind, char quote, const char* unterminated) {
        size_t length = 1;
        std::string content;
        for (;;) {
            if (pos_ + length >= text_.size()) throw Refused(kPrefix + "enthält " + unterminated);
            char c = at(length++);
            if (c != quote) {
                content += c;
            } else if (at(length) == quote) {
                content += quote;
                ++length;
            } else {
                break;
            }
        }
        return take(kind, length, std::move(content));
    }

    Token number() {
        size_t length = 0;
        if (at(0) == '0' && (at(1) == 'x' || at(1) == 'X') && isHexDigit(at(2))) {
            length = 2;
            while (isHexDigit(at(length))) ++length;
            return take(Kind::Number, length);
        }
        while (isDigit(at(length))) ++length;
        if (at(length) == '.') {
            ++length;
            while (isDigit(at(length))) ++length;
        }
        if ((at(length) == 'e' || at(length) == 'E') &&
            (isDigit(at(length + 1)) ||
             ((at(length + 1) == '+' || at(length + 1) == '-') && isDigit(at(length + 2))))) {
            length += 2;
            while (isDigit(at(length))) ++length;
        }
        return take(Kind::Number, length);
    }

    std::string_view text_;
    size_t pos_ = 0;
};

}  // namespace

std::vector<Token> tokenize(std::string_view clause) {
    return Tokenizer(clause).tokens();
}

size_t characterCount(std::string_view text) {
    size_t count = 0;
    for (char c : text) {
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
    }
    return count;
}

}  // namespace data::free_clause

/*
 * Builds a random free clause by recursive descent, taking each decision from the next input byte,
 * and records beside the text its count of terms, its deepest nesting and whether any part has
 * unbounded cost, so the fuzzer can compare these with the check's verdict. Generator holds the
 * byte cursor, the current depth and the clause being built; condition and value call each other
 * and the helpers for calls, padding, casts, REPLACE, BLOB columns and literals. Once the bytes
 * run out or the text passes kEnoughText, choose returns 0, which picks a comparison of plain
 * numbers, so every recursion ends.
 */
#include "tests/fuzz/free_clause_grammar.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "data/free_clause_cost.h"

namespace fuzzgrammar {
namespace {

// Beyond this level every choice is the simplest, so the recursion ends;
// it lies beyond the check's nesting limit so that both sides are reached.
constexpr int kMaxLevel = 48;
// Beyond this many bytes of text, too: the check's length limit is 4000
// characters.
constexpr size_t kEnoughText = 12000;

// Only non-BLOB columns: qualified and unqualified, from the joined tables, and one quoted
// identifier.
constexpr std::array<std::string_view, 11> kColumns = {
    "b.ID",       "b.TITLE",     "TITLE",      "b.PRICE",    "PRICE",      "b.FLAGS",
    "a.LastName", "r.FirstName", "mt.KeyName", "b.KEYWORDS", "b.\"TITLE\""};
// BLOB columns appear only in front of a text predicate or IS NULL, or where the clause is marked
// unbounded.
constexpr std::array<std::string_view, 5> kBlobColumns = {"b.REVIEW", "REVIEW", "b.IMAGE",
                                                          "b.\"REVIEW\"", "\"IMAGE\""};
constexpr std::array<std::string_view, 6> kComparisons = {"=", "<>", "<", ">=", "!=", "^<"};
constexpr std::array<std::string_view, 5> kOperators = {"+", "-", "*", "/", "||"};
constexpr std::array<std::string_view, 6> kUnaryFunctions = {"UPPER",       "LOWER", "TRIM",
                                                             "CHAR_LENGTH", "ABS",   "REVERSE"};
constexpr std::array<std::string_view, 3> kTextPredicates = {"LIKE", "CONTAINING", "STARTING"};
// size() and cast() compare each value with kMaxSizeArgument to set unboundedCost; value() uses
// them modulo 1000 as plain numbers, so 32765 becomes 765 and 500000000 becomes 0.
constexpr std::array<int, 9> kSizes = {0, 1, 10, 255, 999, 1000, 1001, 32765, 500000000};
// Characters for string literals, among them the quotes and what starts a
// comment or ends a statement outside a literal.
constexpr std::array<std::string_view, 15> kAlphabet = {
    "a", "b", " ", "Z", "%", "_", "'", "\u00c4", "\u00df", ";", "-", "/", "*", "\"", "0"};

class Generator {
  public:
    // The byte buffer is not copied, so it must stay alive while run() executes.
    Generator(const std::uint8_t* choices, size_t size) : choices_(choices), size_(size) {}

    // clause_ and next_ are not reset, so a second call would append a second WHERE to the first
    // clause.
    GeneratedClause run() {
        term("WHERE");
        condition(0);
        return clause_;
    }

  private:
    // The next choice of `options`; 0 once the input is used up or the
    // text long enough.
    size_t choose(size_t options) {
        // The length test runs before the next token is added, so the text can end somewhat beyond
        // kEnoughText.
        if (next_ >= size_ || clause_.text.size() > kEnoughText) return 0;
        // For example, byte 23 with 10 options gives choice 3.
        return choices_[next_++] % options;
    }
    template <typename List>
    auto pick(const List& list) {
        return list[choose(list.size())];
    }

    void emit(std::string_view text) {
        // Every token, commas and parentheses included, is separated by a single space, as in
        // "UPPER ( b.TITLE )".
        if (!clause_.text.empty()) clause_.text += ' ';
        clause_.text += text;
    }
    // Only term() counts; emit() adds text without counting, so commas and plain parentheses are
    // not terms.
    void term(std::string_view text) {
        emit(text);
        ++clause_.terms;
    }
    void open(std::string_view text) {
        if (text == "(") {
            emit(text);
        } else {
            term(text);
        }
        // A plain "(" is not a term but still adds a level, while CASE and END count both as terms
        // and as nesting.
        if (++depth_ > clause_.maxDepth) clause_.maxDepth = depth_;
    }
    void close(std::string_view text) {
        if (text == ")") {
            emit(text);
        } else {
            term(text);
        }
        --depth_;
    }
    void unbounded() { clause_.unboundedCost = true; }

    void condition(int level) {
        // At kMaxLevel only a comparison is possible, and its values are then limited to numbers,
        // strings and columns, so this branch stops recursing.
        size_t kind = level >= kMaxLevel ? 0 : choose(10);
        switch (kind) {
            case 0:
                value(level + 1);
                term(pick(kComparisons));
                value(level + 1);
                break;
            case 1:
                term("NOT");
                condition(level + 1);
                break;
            case 2:
                condition(level + 1);
                term(choose(2) ? "AND" : "OR");
                condition(level + 1);
                break;
            case 3:
                open("(");
                condition(level + 1);
                close(")");
                break;
            case 4:
                value(level + 1);
                textPredicate();
                value(level + 1);
                break;
            case 5:
                // Conditions start after WHERE, AND, OR, NOT, ( or WHEN:
                // where a BLOB column may stand before its predicate.
                term(pick(kBlobColumns));
                if (choose(2)) {
                    textPredicate();
                    value(level + 1);
                } else {
                    isNull();
                }
                break;
            case 6:
                value(level + 1);
                if (choose(2)) term("NOT");
                term("BETWEEN");
                value(level + 1);
                term("AND");
                // One choice in eight, as long as bytes remain.
                if (choose(8) == 7) {
                    // A BLOB column as the bound, though a predicate follows.
                    term(pick(kBlobColumns));
                    isNull();
                    // The clause is recorded as unbounded, so the check is expected to refuse it.
                    unbounded();
                } else {
                    value(level + 1);
                }
                break;
            case 7:
                value(level + 1);
                term("IN");
                open("(");
                value(level + 1);
                // Zero to three extra items, so a list holds one to four values.
                for (size_t more = choose(4); more > 0; --more) {
                    emit(",");
                    value(level + 1);
                }
                close(")");
                break;
            case 8:
                value(level + 1);
                term("SIMILAR");
                term("TO");
                string();
                // Every SIMILAR TO counts as unbounded, whatever its pattern.
                unbounded();
                break;
            default:
                value(level + 1);
                isNull();
                break;
        }
    }

    void isNull() {
        term("IS");
        if (choose(2)) term("NOT");
        term("NULL");
    }

    void textPredicate() {
        if (choose(2)) term("NOT");
        std::string_view predicate = pick(kTextPredicates);
        term(predicate);
        if (predicate == "STARTING" && choose(2)) term("WITH");
    }

    void value(int level) {
        // At the deepest level only a number, a string or a column can be chosen, none of which
        // recurses.
        size_t kind = level >= kMaxLevel ? choose(3) : choose(14);
        switch (kind) {
            case 0:
                term(std::to_string(pick(kSizes) % 1000));
                break;
            case 1:
                string();
                break;
            case 2:
                term(pick(kColumns));
                break;
            case 3:
                value(level + 1);
                term(pick(kOperators));
                value(level + 1);
                break;
            case 4:
                open("(");
                value(level + 1);
                close(")");
                break;
            case 5:
                call(pick(kUnaryFunctions), level, 1);
                break;
            case 6:
                // COALESCE gets two or three arguments.
                call("COALESCE", level, 2 + choose(2));
                break;
            case 7:
                pad(level);
                break;
            case 8:
                cast(level);
                break;
            case 9:
                replace(level);
                break;
            case 10:
                open("CASE");
                term("WHEN");
                condition(level + 1);
                term("THEN");
                value(level + 1);
                if (choose(2)) {
                    term("ELSE");
                    value(level + 1);
                }
                close("END");
                break;
            case 11:
                term("-");
                value(level + 1);
                break;
            case 12:
                term("SUBSTRING");
                open("(");
                value(level + 1);
                term("FROM");
                value(level + 1);
                term("FOR");
                value(level + 1);
                close(")");
                break;
            default:
                blobInExpression(level);
                break;
        }
    }

    void call(std::string_view function, int level, size_t arguments) {
        term(function);
        open("(");
        for (size_t i = 0; i < arguments; ++i) {
            if (i > 0) emit(",");
            value(level + 1);
        }
        close(")");
    }

    // A size argument: a number (beyond the limit or not), or a column.
    void size() {
        // A column as the size has no known value, so the clause is marked unbounded.
        if (choose(8) == 7) {
            term("b.FLAGS");
            unbounded();
            return;
        }
        int size = pick(kSizes);
        if (size > data::free_clause::kMaxSizeArgument) unbounded();
        term(std::to_string(size));
    }

    void pad(int level) {
        term(choose(2) ? "LPAD" : "RPAD");
        open("(");
        value(level + 1);
        emit(",");
        size();
        if (choose(2)) {
            emit(",");
            value(level + 1);
        }
        close(")");
    }

    void cast(int level) {
        term("CAST");
        open("(");
        value(level + 1);
        term("AS");
        size_t type = choose(3);
        if (type == 0) {
            term("INTEGER");
        } else {
            term(type == 1 ? "VARCHAR" : "CHAR");
            open("(");
            // A size of 0 is raised to 1, so the type is given at least one character.
            int size = std::max(1, pick(kSizes));
            if (size > data::free_clause::kMaxSizeArgument) unbounded();
            term(std::to_string(size));
            close(")");
        }
        close(")");
    }

    void replace(int level) {
        term("REPLACE");
        open("(");
        value(level + 1);
        emit(",");
        // The length of the searched string is kept to compare with the replacement: REPLACE(x,
        // 'ab', 'abc') is unbounded because 3 > 2, while an equal length is not.
        size_t found = string();
        emit(",");
        // One choice in six uses a column as the replacement, whose length is unknown, so the
        // clause counts as unbounded.
        if (choose(6) == 5) {
            term("b.TITLE");
            unbounded();
        } else if (string() > found) {
            unbounded();
        }
        close(")");
    }

    // A BLOB column inside an expression, where it would be copied.
    void blobInExpression(int level) {
        std::string_view column = pick(kBlobColumns);
        switch (choose(4)) {
            case 0:
                term("UPPER");
                open("(");
                term(column);
                close(")");
                break;
            case 1:
                term("CAST");
                open("(");
                term(column);
                term("AS");
                term("VARCHAR");
                open("(");
                term("10");
                close(")");
                close(")");
                break;
            case 2:
                value(level + 1);
                term("||");
                term(column);
                break;
            default:
                term("COALESCE");
                open("(");
                term(column);
                emit(",");
                value(level + 1);
                close(")");
                break;
        }
        // Every branch places the BLOB column where it would be copied, so each one marks the
        // clause as unbounded.
        unbounded();
    }

    // A string literal; returns its length in characters.
    size_t string() {
        // Choices 0 to 13 give that many characters; 14 gives 100 to 163 and 15 gives 500 to 5000
        // in steps of 500.
        size_t length = choose(16);
        if (length == 14) length = 100 + choose(64);
        if (length == 15) length = 500 * (1 + choose(10));
        // Characters of the alphabet from a chosen start, quotes doubled.
        std::string literal = "'";
        // The start offset sets the first character; start 6 begins the literal with a quote,
        // which is written doubled.
        size_t start = choose(kAlphabet.size());
        for (size_t i = 0; i < length; ++i) {
            std::string_view character = kAlphabet[(start + i) % kAlphabet.size()];
            literal += character;
            if (character == "'") literal += '\'';
        }
        // The returned length counts characters, not bytes: Ä is two bytes in UTF-8 but counts
        // once, and a doubled quote counts as one character.
        term(literal + "'");
        return length;
    }

    const std::uint8_t* choices_;
    size_t size_;
    size_t next_ = 0;
    // Current nesting; open raises it, close lowers it, and maxDepth keeps the highest value it
    // reached.
    size_t depth_ = 0;
    GeneratedClause clause_;
};

}  // namespace

// A new Generator for each call, so the cursor and counts start from zero every time.
GeneratedClause generateClause(const std::uint8_t* choices, size_t size) {
    return Generator(choices, size).run();
}

}  // namespace fuzzgrammar

#include "data/free_clause_cost.h"

#include <string>

namespace data::free_clause {
namespace {

constexpr size_t kNone = static_cast<size_t>(-1);

// Tokens [begin, end) of one argument of a call.
struct Range {
    size_t begin;
    size_t end;
    size_t size() const { return end - begin; }
};

bool isWord(const Token* token, std::string_view word) {
    return token && token->kind == Kind::Name && token->name == word;
}

bool isSymbol(const Token* token, std::string_view symbol) {
    return token && token->kind == Kind::Symbol && token->text == symbol;
}

bool isPunctuation(const Token& token) {
    return token.kind == Kind::Symbol &&
           (token.text == "(" || token.text == ")" || token.text == "," || token.text == ".");
}

// A plain decimal number no larger than kMaxSizeArgument.
bool isSmallSize(const Token& token) {
    if (token.kind != Kind::Number) return false;
    size_t first = token.text.find_first_not_of('0');
    if (first == std::string::npos) return true;
    std::string_view digits = std::string_view(token.text).substr(first);
    if (digits.size() > 4 || digits.find_first_not_of("0123456789") != std::string_view::npos) {
        return false;
    }
    return std::stoi(std::string(digits)) <= kMaxSizeArgument;
}

class CostCheck {
  public:
    explicit CostCheck(const std::vector<Token>& tokens)
        : tokens_(tokens), closing_(tokens.size(), kNone) {}

    void run() {
        checkNesting();
        checkTermCount();
        findBetweenAnds();
        for (size_t i = 0; i < tokens_.size(); ++i) {
            const Token& token = tokens_[i];
            if (token.kind == Kind::Name) {
                if (token.name == "SIMILAR") {
                    throw Refused(kPrefix +
                                  "darf kein SIMILAR TO enthalten (bitte LIKE oder CONTAINING "
                                  "verwenden).");
                }
                if (token.name == "LPAD" || token.name == "RPAD") checkPadLength(i);
                if (token.name == "CAST") checkCastLengths(i);
                if (token.name == "REPLACE") checkReplacement(i);
            }
            if ((token.kind == Kind::Name || token.kind == Kind::QuotedName) &&
                (token.name == "IMAGE" || token.name == "REVIEW")) {
                checkBlobUse(i);
            }
        }
    }

  private:
    const Token* at(size_t index) const {
        return index < tokens_.size() ? &tokens_[index] : nullptr;
    }

    // Pairs each "(" with its ")" and each CASE with its END.
    void checkNesting() {
        std::vector<size_t> open;
        for (size_t i = 0; i < tokens_.size(); ++i) {
            const Token& token = tokens_[i];
            if (isSymbol(&token, "(") || isWord(&token, "CASE")) {
                open.push_back(i);
                if (open.size() > kMaxNesting) {
                    throw Refused(kPrefix + "ist zu tief geschachtelt (höchstens " +
                                  std::to_string(kMaxNesting) + " Ebenen aus Klammern und CASE).");
                }
            } else if (isSymbol(&token, ")") || isWord(&token, "END")) {
                std::string_view opener = token.text == ")" ? "(" : "CASE";
                if (open.empty() || (tokens_[open.back()].text == "(") != (opener == "(")) {
                    throw Refused(kPrefix + "enthält ein " + token.text + " ohne passendes " +
                                  std::string(opener) + ".");
                }
                closing_[open.back()] = i;
                open.pop_back();
            }
        }
        if (!open.empty()) {
            const Token& token = tokens_[open.back()];
            throw Refused(kPrefix + "enthält ein " + token.text + " ohne passendes " +
                          (token.text == "(" ? ")" : "END") + ".");
        }
    }

    void checkTermCount() {
        size_t terms = 0;
        for (size_t i = 0; i < tokens_.size(); ++i) {
            if (isPunctuation(tokens_[i]) || (i > 0 && isSymbol(&tokens_[i - 1], "."))) continue;
            if (++terms > kMaxTerms) {
                throw Refused(kPrefix + "hat zu viele Begriffe und Operatoren (höchstens " +
                              std::to_string(kMaxTerms) + ").");
            }
        }
    }

    // The AND of each BETWEEN x AND y: it stands at the BETWEEN's level and
    // is the first AND there that no other BETWEEN has taken.
    void findBetweenAnds() {
        betweenAnd_.assign(tokens_.size(), false);
        std::vector<size_t> waiting(kMaxNesting + 1, 0);  // BETWEENs per level
        size_t level = 0;
        for (size_t i = 0; i < tokens_.size(); ++i) {
            const Token* token = &tokens_[i];
            if (isSymbol(token, "(") || isWord(token, "CASE")) {
                waiting[++level] = 0;
            } else if (isSymbol(token, ")") || isWord(token, "END")) {
                --level;
            } else if (isWord(token, "BETWEEN")) {
                ++waiting[level];
            } else if (isWord(token, "AND") && waiting[level] > 0) {
                --waiting[level];
                betweenAnd_[i] = true;
            }
        }
    }

    // The arguments of the call whose name stands at index; none when no
    // parenthesis follows (then it is no call, and the database refuses it).
    std::vector<Range> arguments(size_t index) const {
        if (!isSymbol(at(index + 1), "(")) return {};
        size_t end = closing_[index + 1];
        std::vector<Range> result;
        size_t begin = index + 2;
        for (size_t i = begin; i < end; ++i) {
            if (isSymbol(&tokens_[i], "(")) {
                i = closing_[i];
            } else if (isSymbol(&tokens_[i], ",")) {
                result.push_back({begin, i});
                begin = i + 1;
            }
        }
        result.push_back({begin, end});
        return result;
    }

    // LPAD(text, length [, fill]) builds a string of the given length.
    void checkPadLength(size_t index) {
        std::vector<Range> args = arguments(index);
        if (args.empty()) return;
        if (args.size() < 2 || args[1].size() != 1 || !isSmallSize(tokens_[args[1].begin])) {
            throw Refused(kPrefix + "erlaubt bei " + tokens_[index].text +
                          " als Länge nur eine Zahl bis " + std::to_string(kMaxSizeArgument) + ".");
        }
    }

    // CAST(value AS VARCHAR(n)) makes a string of n characters, CHAR(n)
    // pads to it.
    void checkCastLengths(size_t index) {
        if (!isSymbol(at(index + 1), "(")) return;
        size_t end = closing_[index + 1];
        bool inType = false;
        for (size_t i = index + 2; i < end; ++i) {
            if (!inType && isSymbol(&tokens_[i], "(")) {
                i = closing_[i];
            } else if (isWord(&tokens_[i], "AS")) {
                inType = true;
            } else if (inType && tokens_[i].kind == Kind::Number && !isSmallSize(tokens_[i])) {
                throw Refused(kPrefix + "erlaubt bei " + tokens_[index].text + " nur Längen bis " +
                              std::to_string(kMaxSizeArgument) + ".");
            }
        }
    }

    // REPLACE(text, find, replacement) grows the text when the replacement
    // is longer than what it replaces.
    void checkReplacement(size_t index) {
        std::vector<Range> args = arguments(index);
        if (args.empty()) return;
        auto literal = [&](size_t n) -> const Token* {
            if (args.size() != 3 || args[n].size() != 1) return nullptr;
            const Token& token = tokens_[args[n].begin];
            return token.kind == Kind::String ? &token : nullptr;
        };
        const Token* find = literal(1);
        const Token* replacement = literal(2);
        if (!find || !replacement ||
            characterCount(replacement->name) > characterCount(find->name)) {
            throw Refused(kPrefix + "erlaubt bei " + tokens_[index].text +
                          " nur feste Texte, deren Ersatz nicht länger ist als das Gesuchte.");
        }
    }

    // A BLOB column only as the whole left operand of a predicate that
    // reads it in place: after a condition's start, before the predicate.
    void checkBlobUse(size_t index) {
        bool qualified = index >= 2 && isSymbol(&tokens_[index - 1], ".");
        if (qualified) {
            const Token& table = tokens_[index - 2];
            bool isName = table.kind == Kind::Name || table.kind == Kind::QuotedName;
            if (!isName || table.name != "B") return;  // not books: the name check refuses it
        }
        size_t start = qualified ? index - 2 : index;
        const Token* before = start > 0 ? &tokens_[start - 1] : nullptr;
        bool startsCondition = !before || isSymbol(before, "(") || isWord(before, "WHERE") ||
                               (isWord(before, "AND") && !betweenAnd_[start - 1]) ||
                               isWord(before, "OR") || isWord(before, "NOT") ||
                               isWord(before, "WHEN");
        auto isTextPredicate = [](const Token* token) {
            return isWord(token, "LIKE") || isWord(token, "CONTAINING") ||
                   isWord(token, "STARTING");
        };
        const Token* after = at(index + 1);
        bool readInPlace = isTextPredicate(after) ||
                           (isWord(after, "NOT") && isTextPredicate(at(index + 2))) ||
                           (isWord(after, "IS") &&
                            (isWord(at(index + 2), "NULL") ||
                             (isWord(at(index + 2), "NOT") && isWord(at(index + 3), "NULL"))));
        if (!startsCondition || !readInPlace) {
            std::string typed =
                qualified ? tokens_[start].text + "." + tokens_[index].text : tokens_[index].text;
            throw Refused(kPrefix + "erlaubt " + typed +
                          " nur vor LIKE, CONTAINING, STARTING WITH oder IS NULL.");
        }
    }

    const std::vector<Token>& tokens_;
    std::vector<size_t> closing_;   // for each "(": the index of its ")"
    std::vector<bool> betweenAnd_;  // the ANDs that belong to a BETWEEN
};

}  // namespace

void checkLength(std::string_view clause) {
    // Bytes as well: a character takes at most four.
    if (characterCount(clause) > kMaxCharacters || clause.size() > 4 * kMaxCharacters) {
        throw Refused(kPrefix + "ist zu lang (höchstens " + std::to_string(kMaxCharacters) +
                      " Zeichen).");
    }
}

void checkCost(const std::vector<Token>& tokens) {
    CostCheck(tokens).run();
}

}  // namespace data::free_clause

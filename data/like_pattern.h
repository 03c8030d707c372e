#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace data {

// A pattern of the database's LIKE without ESCAPE, matched the way Firebird
// matches it under a binary collation: "%" stands for any run of characters
// (none too), "_" for exactly one character, everything else for itself;
// characters are UTF-8 code points and compare exactly, trailing blanks
// included.
class LikePattern {
  public:
    explicit LikePattern(std::string_view pattern);

    bool matches(std::string_view text) const;
    const std::string& text() const { return text_; }

    // The text between a leading and a trailing "%" when the pattern is just
    // that ("%ABC%", and "%%" with an empty infix): a plain substring test.
    bool isPlainInfix() const { return plainInfix_; }
    const std::string& infix() const { return pieces_.empty() ? empty_ : pieces_.front(); }
    // The parts of the pattern between its wildcards, each of which a
    // matching text holds as it is; empty parts left out.
    std::vector<std::string_view> literalRuns() const;
    // The parts of the pattern between its "%", with their "_"; empty
    // parts left out.
    std::vector<std::string_view> pieces() const;
    // Whether the pattern is one such part between a leading and a trailing
    // "%": a text matches when it holds the part anywhere.
    bool isInfix() const { return leadingPercent_ && trailingPercent_ && pieces_.size() == 1; }
    // The fewest characters a matching text has.
    std::size_t minimumLength() const { return minimumLength_; }

  private:
    bool matchesFrom(std::string_view text, std::size_t piece, bool anchored) const;

    // The pattern split at its "%": pieces_[0] must start the text unless
    // leadingPercent_, the last must end it unless trailingPercent_.
    std::string text_;
    std::vector<std::string> pieces_;
    bool leadingPercent_ = false;
    bool trailingPercent_ = false;
    bool plainInfix_ = false;
    std::size_t minimumLength_ = 0;
    std::string empty_;
};

// Equality of two texts as Firebird compares CHAR and VARCHAR values:
// the shorter one is taken as padded with blanks.
bool equalsPadded(std::string_view a, std::string_view b);

// The text without its trailing blanks: equal texts under equalsPadded
// have equal trimmed forms.
std::string_view trimTrailingBlanks(std::string_view text);

}  // namespace data

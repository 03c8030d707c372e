#include "data/like_pattern.h"

namespace data {

namespace {

// Bytes of the UTF-8 character that starts with this byte (1 for a stray
// continuation byte, so that every byte is passed once).
std::size_t characterLength(unsigned char lead) {
    if (lead < 0xC0) return 1;
    if (lead < 0xE0) return 2;
    if (lead < 0xF0) return 3;
    return 4;
}

std::size_t characterCount(std::string_view text) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < text.size(); i += characterLength(text[i])) ++count;
    return count;
}

// Whether the piece (with "_" for one character) matches text from its
// start; on success, end holds the byte after the matched part.
bool pieceAt(std::string_view piece, std::string_view text, std::size_t& end) {
    std::size_t p = 0;
    std::size_t t = 0;
    while (p < piece.size()) {
        if (t >= text.size()) return false;
        std::size_t textLength = characterLength(text[t]);
        if (piece[p] == '_') {
            ++p;
        } else {
            std::size_t patternLength = characterLength(piece[p]);
            if (patternLength != textLength ||
                piece.compare(p, patternLength, text.substr(t, textLength)) != 0)
                return false;
            p += patternLength;
        }
        t += textLength;
    }
    end = t;
    return true;
}

}  // namespace

LikePattern::LikePattern(std::string_view pattern) : text_(pattern) {
    leadingPercent_ = !pattern.empty() && pattern.front() == '%';
    trailingPercent_ = !pattern.empty() && pattern.back() == '%';
    std::size_t start = 0;
    for (;;) {
        std::size_t percent = pattern.find('%', start);
        std::string_view piece = pattern.substr(start, percent - start);
        // Runs of "%" mean what one "%" means: keep no empty pieces between.
        if (!piece.empty() || pieces_.empty()) pieces_.emplace_back(piece);
        minimumLength_ += characterCount(piece);
        if (percent == std::string_view::npos) break;
        start = percent + 1;
    }
    if (pieces_.size() > 1 && pieces_.front().empty()) pieces_.erase(pieces_.begin());
    if (pieces_.size() > 1 && pieces_.back().empty()) pieces_.pop_back();
    plainInfix_ = leadingPercent_ && trailingPercent_ && pieces_.size() == 1 &&
                  pieces_.front().find('_') == std::string::npos;
}

std::vector<std::string_view> LikePattern::literalRuns() const {
    std::vector<std::string_view> runs;
    for (std::string_view piece : pieces_) {
        for (;;) {
            std::size_t blank = piece.find('_');
            if (blank != 0 && !piece.empty()) runs.push_back(piece.substr(0, blank));
            if (blank == std::string_view::npos) break;
            piece.remove_prefix(blank + 1);
        }
    }
    return runs;
}

std::vector<std::string_view> LikePattern::pieces() const {
    std::vector<std::string_view> pieces;
    for (const std::string& piece : pieces_)
        if (!piece.empty()) pieces.emplace_back(piece);
    return pieces;
}

bool LikePattern::matches(std::string_view text) const {
    if (!leadingPercent_ && !trailingPercent_ && pieces_.size() == 1) {
        std::size_t end = 0;
        return pieceAt(pieces_.front(), text, end) && end == text.size();
    }
    return matchesFrom(text, 0, !leadingPercent_);
}

bool LikePattern::matchesFrom(std::string_view text, std::size_t piece, bool anchored) const {
    bool last = piece + 1 == pieces_.size();
    const std::string& current = pieces_[piece];
    if (last && !trailingPercent_) {
        // The last piece must end the text: try it at the one place where it
        // could, counted in characters from the end.
        std::size_t need = characterCount(current);
        std::size_t characters = characterCount(text);
        if (characters < need || (anchored && characters != need)) return false;
        std::size_t offset = 0;
        for (std::size_t skip = characters - need; skip > 0; --skip)
            offset += characterLength(text[offset]);
        std::size_t end = 0;
        return pieceAt(current, text.substr(offset), end) && end == text.size() - offset;
    }
    // The leftmost place where this piece matches leaves the most room for
    // the rest, so no other place needs to be tried.
    auto rest = [&](std::size_t offset, std::size_t end) {
        return last || matchesFrom(text.substr(offset + end), piece + 1, false);
    };
    std::size_t open = current.find_first_not_of('_');
    if (anchored || open == std::string::npos) {
        for (std::size_t offset = 0;; offset += characterLength(text[offset])) {
            std::size_t end = 0;
            if (pieceAt(current, text.substr(offset), end)) return rest(offset, end);
            if (anchored || offset >= text.size()) return false;
        }
    }
    // Only where the piece's first literal run occurs can it match: jump
    // from one occurrence to the next, back over the open characters that
    // come before the run. (The run starts a character, so every
    // occurrence does.)
    std::string_view run = std::string_view(current).substr(open);
    run = run.substr(0, run.find('_'));
    for (std::size_t hit = text.find(run, 0); hit != std::string_view::npos;
         hit = text.find(run, hit + 1)) {
        std::size_t offset = hit;
        std::size_t back = 0;
        for (; back < open && offset > 0; ++back) {
            --offset;
            while (offset > 0 && (static_cast<unsigned char>(text[offset]) & 0xC0) == 0x80)
                --offset;
        }
        if (back < open) continue;
        std::size_t end = 0;
        if (pieceAt(current, text.substr(offset), end)) return rest(offset, end);
    }
    return false;
}

bool equalsPadded(std::string_view a, std::string_view b) {
    return trimTrailingBlanks(a) == trimTrailingBlanks(b);
}

std::string_view trimTrailingBlanks(std::string_view text) {
    std::size_t end = text.find_last_not_of(' ');
    return end == std::string_view::npos ? std::string_view() : text.substr(0, end + 1);
}

}  // namespace data

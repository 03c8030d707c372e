/*
 * Keeps a statement's text as lines; every edit, even clearing an empty list, bumps version_ and
 * then runs the change handler.
 */
#include "db/sql_lines.h"

namespace db {

void SqlLines::clear() {
    lines_.clear();
    changed();
}

void SqlLines::add(std::string line) {
    lines_.push_back(std::move(line));
    changed();
}

void SqlLines::setText(std::string text) {
    lines_.clear();
    lines_.push_back(std::move(text));
    changed();
}

void SqlLines::changed() {
    ++version_;
    if (onChange_) onChange_();
}

std::string SqlLines::text() const {
    std::string text;
    for (size_t i = 0; i < lines_.size(); ++i) {
        // Lines are joined with '\n' between them, never after the last.
        if (i > 0) text += '\n';
        text += lines_[i];
    }
    return text;
}

}  // namespace db

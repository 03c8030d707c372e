#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace db {

// The text of a statement as a list of lines: cleared, filled line by line,
// and sent as the lines joined by "\n". A line may itself hold line breaks.
class SqlLines {
  public:
    void clear();
    void add(std::string line);
    // Replaces all lines by the one text.
    void setText(std::string text);

    const std::vector<std::string>& lines() const { return lines_; }
    size_t count() const { return lines_.size(); }
    bool empty() const { return lines_.empty(); }
    std::string text() const;

    // Changes with every edit; a query re-reads its parameters when it moves.
    std::uint64_t version() const { return version_; }
    // Runs after every change (the owning query closes its result).
    void setOnChange(std::function<void()> handler) { onChange_ = std::move(handler); }

  private:
    void changed();

    std::vector<std::string> lines_;
    std::function<void()> onChange_;
    std::uint64_t version_ = 0;
};

}  // namespace db

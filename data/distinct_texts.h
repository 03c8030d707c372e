#pragma once

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace data {

// Texts kept once however often they occur, each by a number: the fields of
// a catalogue repeat much (subjects, keywords, subtitles of a series, the
// titles of copies).
class DistinctTexts {
  public:
    static constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();

    // The number of the text, added when new. While adding, the texts must
    // stay where they are; finish() ends the adding.
    std::uint32_t add(std::string_view text);
    void finish();

    std::string_view text(std::uint32_t number) const {
        return std::string_view(texts_).substr(starts_[number],
                                               starts_[number + 1] - starts_[number]);
    }
    std::size_t size() const { return starts_.size() - 1; }
    std::size_t memoryUsage() const;

  private:
    std::string texts_;
    std::vector<std::uint32_t> starts_{0};
    std::unordered_map<std::string_view, std::uint32_t> numbers_;  // while adding
};

}  // namespace data

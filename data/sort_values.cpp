/*
 * Collects id and value pairs for one sort column, as texts, numbers or NULLs. orderedIds returns
 * NULL ids first, sorted by id, then the other ids in ascending order of their value, with kind_
 * choosing text or number order. Texts sit one after another in texts_, with starts_ marking the
 * boundaries. They compare as if padded with blanks, and equal values fall back to id order, so
 * the result is fully determined.
 */
#include "data/sort_values.h"

#include <algorithm>
#include <cstring>
#include <numeric>

namespace data {

namespace {

// The first eight bytes of a text padded with blanks, as a number that
// orders as comparePadded orders them.
std::uint64_t paddedPrefix(std::string_view text) {
    // Bytes past the text stay blanks. The first byte becomes the most significant, so the numbers
    // order as the bytes do: "Ab" gives 'A', 'b' and six 0x20 bytes.
    unsigned char bytes[8];
    std::memset(bytes, ' ', sizeof bytes);
    std::memcpy(bytes, text.data(), std::min(text.size(), sizeof bytes));
    std::uint64_t prefix = 0;
    for (unsigned char byte : bytes) prefix = prefix << 8 | byte;
    return prefix;
}

}  // namespace

int comparePadded(std::string_view a, std::string_view b) {
    std::size_t common = std::min(a.size(), b.size());
    if (int c = std::memcmp(a.data(), b.data(), common)) return c < 0 ? -1 : 1;
    // The rest of the longer one against blanks.
    std::string_view rest = a.size() > b.size() ? a.substr(common) : b.substr(common);
    // sign is +1 when a is the longer text. With a = "ab\t" and b = "ab", the rest is "\t", which
    // is below ' ', so the result is -1 and a sorts first.
    int sign = a.size() > b.size() ? 1 : -1;
    for (unsigned char byte : rest)
        if (byte != ' ') return byte < ' ' ? -sign : sign;
    return 0;
}

void SortValues::addNull(std::int32_t id) {
    nullIds_.push_back(id);
}

void SortValues::addText(std::int32_t id, std::string_view text) {
    // starts_ gets its leading 0 on the first text, so a column holding only numbers or NULLs
    // keeps it empty.
    if (starts_.empty()) starts_.push_back(0);
    ids_.push_back(id);
    texts_ += text;
    starts_.push_back(static_cast<std::uint32_t>(texts_.size()));
}

void SortValues::addNumber(std::int32_t id, std::int64_t number) {
    ids_.push_back(id);
    numbers_.push_back(number);
}

std::vector<std::int32_t> SortValues::orderedIds() const {
    std::vector<std::int32_t> ids = nullIds_;
    std::sort(ids.begin(), ids.end());
    std::vector<std::int32_t> values = kind_ == Kind::Text ? textOrder() : numberOrder();
    ids.insert(ids.end(), values.begin(), values.end());
    return ids;
}

std::vector<std::int32_t> SortValues::textOrder() const {
    // Sorting by the first eight bytes as one number decides most pairs
    // without touching the texts.
    struct Entry {
        std::uint64_t prefix;
        std::uint32_t index;
    };
    std::vector<Entry> entries(ids_.size());
    for (std::uint32_t i = 0; i < ids_.size(); ++i) {
        std::string_view text(texts_.data() + starts_[i], starts_[i + 1] - starts_[i]);
        entries[i] = {paddedPrefix(text), i};
    }
    std::sort(entries.begin(), entries.end(), [this](const Entry& a, const Entry& b) {
        if (a.prefix != b.prefix) return a.prefix < b.prefix;
        std::string_view x(texts_.data() + starts_[a.index],
                           starts_[a.index + 1] - starts_[a.index]);
        std::string_view y(texts_.data() + starts_[b.index],
                           starts_[b.index + 1] - starts_[b.index]);
        if (int c = comparePadded(x, y)) return c < 0;
        // Texts that are equal once padded, such as "Abc" and "Abc  ", are ordered by id.
        return ids_[a.index] < ids_[b.index];
    });
    std::vector<std::int32_t> ids;
    ids.reserve(entries.size());
    for (const Entry& entry : entries) ids.push_back(ids_[entry.index]);
    return ids;
}

std::vector<std::int32_t> SortValues::numberOrder() const {
    std::vector<std::pair<std::int64_t, std::int32_t>> entries;
    entries.reserve(ids_.size());
    for (std::size_t i = 0; i < ids_.size(); ++i) entries.emplace_back(numbers_[i], ids_[i]);
    // Pairs compare by number first, then by id, so equal numbers come out in id order.
    std::sort(entries.begin(), entries.end());
    std::vector<std::int32_t> ids;
    ids.reserve(entries.size());
    for (const auto& entry : entries) ids.push_back(entry.second);
    return ids;
}

}  // namespace data

#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace common {

// A read-only INI file following the rules of the Windows profile functions:
// section and key names compare without regard to case, the first of several
// equal names wins, a value is the text after the first "=" without leading
// and trailing blanks and without one pair of enclosing matching quotes, and
// it is cut to at most 2047 UTF-16 code units. The file may be Windows-1252
// text, UTF-16 LE or BE with a byte-order mark, or UTF-8 with a byte-order
// mark. Names and values are handed out as UTF-8.
class IniFile {
  public:
    static constexpr size_t kMaxValueLength = 2047;

    // Reads the whole file at once. Never fails: a missing or unreadable file
    // reads as empty.
    explicit IniFile(std::filesystem::path path);

    // The value of the key, or defaultValue when the section or key is missing.
    std::string readString(std::string_view section, std::string_view key,
                           std::string_view defaultValue) const;

    const std::filesystem::path& path() const { return path_; }

  private:
    struct Entry {
        std::u16string section;  // case-folded
        std::u16string key;      // case-folded
        std::string value;
    };

    void parse(std::u16string_view text);

    std::filesystem::path path_;
    std::vector<Entry> entries_;
};

}  // namespace common

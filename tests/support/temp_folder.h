/*
 * Gives tests a scratch folder and whole-file byte reading and writing. TempFolder makes a
 * uniquely named folder under the system temp folder when it is constructed, and deletes it with
 * all its contents when it is destroyed, so files written into it last only as long as the object.
 * Copying is deleted, so no copy of the object can delete the same folder a second time.
 */
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

namespace testsupport {

// A fresh folder under the system's temp folder, removed with everything in
// it when the object goes.
class TempFolder {
  public:
    TempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "tamrix-XXXXXX").string();
        // mkdtemp fills in the six X's in place and returns null on failure; a test cannot go on
        // without its folder, so the process aborts.
        if (!mkdtemp(pattern.data())) std::abort();
        path_ = pattern;
    }
    ~TempFolder() {
        std::error_code error;
        // Restores the owner's rights on the folder itself first, so that a test that took them
        // away does not block remove_all. Both calls report into error instead of throwing.
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, error);
        std::filesystem::remove_all(path_, error);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(std::string_view name) const { return path_ / name; }

  private:
    std::filesystem::path path_;
};

inline void writeFile(const std::filesystem::path& path, std::string_view bytes) {
    // trunc replaces any earlier content, and binary mode writes the bytes exactly, with no
    // newline translation.
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string readFile(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    // The extra parentheses stop the first iterator from being parsed as a function declaration. A
    // file that cannot be opened reads as an empty string.
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

}  // namespace testsupport

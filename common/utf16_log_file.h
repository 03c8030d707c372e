#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "common/followed_file.h"

namespace common {

// An append-only log of the framework's kind: each entry is one line of
// "date time text" followed by CR LF, stored as UTF-16 little-endian code
// units without a byte-order mark. The file stays open between entries and
// is followed when a log rotation moves or deletes it. Appends of all
// instances are serialised by one process-wide lock. When the file cannot be
// written the entry goes to the system log as an error, under the program's
// name.
class Utf16LogFile {
  public:
    explicit Utf16LogFile(std::filesystem::path path);

    void append(std::string_view text);

    const std::filesystem::path& path() const { return file_.path(); }

  private:
    FollowedFile file_;
};

}  // namespace common

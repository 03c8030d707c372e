#pragma once

#include <filesystem>
#include <memory>
#include <string_view>

#include "common/followed_file.h"

namespace server {

// The debug log: a Windows-1252 text file that receives one line
// "date time: text" CR LF per call, appended to the file kept open between
// calls, so each line is in the file before the call returns. A file moved
// away or deleted (log rotation) is followed: the next line goes to a new
// file at the path. One process-wide lock around the whole call keeps
// lines of concurrent callers whole.
class DebugLogFile {
  public:
    explicit DebugLogFile(std::filesystem::path path);

    // Throws common::InOutError with the German message of the failure.
    void write(std::string_view text) const;

    const std::filesystem::path& path() const { return file_->path(); }

  private:
    // Behind a pointer: appending changes it while write() stays const.
    std::unique_ptr<common::FollowedFile> file_;
};

}  // namespace server

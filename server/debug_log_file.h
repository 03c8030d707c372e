#pragma once

#include <filesystem>
#include <string_view>

namespace server {

// The debug log: a Windows-1252 text file that receives one line
// "date time: text" CR LF per call. Every call opens the file for appending
// (creating it when missing), writes the line and closes the file again, so
// each line is on disk before the call returns. One process-wide lock
// around the whole call keeps lines of concurrent callers whole.
class DebugLogFile {
  public:
    explicit DebugLogFile(std::filesystem::path path) : path_(std::move(path)) {}

    // Throws common::InOutError with the German message of the failure.
    void write(std::string_view text) const;

    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

}  // namespace server

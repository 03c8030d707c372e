#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string_view>

namespace common {

// A file that lines are appended to, kept open between appends. Before
// each append the path is looked at again: when the file there is no longer
// the one held open (moved away or deleted by a log rotation, or replaced),
// the held one is closed and the path opened anew, created when missing. A
// line is therefore never written into a file that has left its path before
// the append began. Not thread-safe: the owner serialises appends.
class FollowedFile {
  public:
    FollowedFile(std::filesystem::path path, mode_t createMode);
    ~FollowedFile();
    FollowedFile(const FollowedFile&) = delete;
    FollowedFile& operator=(const FollowedFile&) = delete;

    // Appends bytes with as many writes as it takes. Returns 0, or the errno
    // of the open or write that failed (the file is then closed, and the
    // next append opens it again).
    int append(std::string_view bytes);

    const std::filesystem::path& path() const { return path_; }

  private:
    bool stillAtPath() const;
    void close();

    std::filesystem::path path_;
    mode_t createMode_;
    int fd_ = -1;
    dev_t device_ = 0;
    ino_t inode_ = 0;
};

}  // namespace common

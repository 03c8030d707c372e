/*
 * Appends bytes to a file held open between calls. Before each append it compares the device and
 * inode found at the path with the ones recorded at open, and reopens the path when they differ.
 */
#include "common/followed_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace common {

FollowedFile::FollowedFile(std::filesystem::path path, mode_t createMode)
    : path_(std::move(path)), createMode_(createMode) {}

FollowedFile::~FollowedFile() {
    close();
}

bool FollowedFile::stillAtPath() const {
    struct stat atPath;
    return ::stat(path_.c_str(), &atPath) == 0 && atPath.st_dev == device_ &&
           atPath.st_ino == inode_;
}

void FollowedFile::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

int FollowedFile::append(std::string_view bytes) {
    // A failing stat also counts as moved, so a deleted file is recreated.
    if (fd_ >= 0 && !stillAtPath()) close();
    if (fd_ < 0) {
        do {
            fd_ = ::open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, createMode_);
        } while (fd_ < 0 && errno == EINTR);
        // Returns errno while it still belongs to the open call.
        if (fd_ < 0) return errno;
        struct stat opened;
        if (::fstat(fd_, &opened) != 0) {
            int error = errno;
            close();
            return error;
        }
        // Recorded from the opened descriptor itself, so later checks compare against the very
        // file being written to.
        device_ = opened.st_dev;
        inode_ = opened.st_ino;
    }
    while (!bytes.empty()) {
        ssize_t written = ::write(fd_, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            int error = errno;
            close();
            return error;
        }
        // Short writes just advance the view and write the rest.
        bytes.remove_prefix(static_cast<size_t>(written));
    }
    return 0;
}

}  // namespace common

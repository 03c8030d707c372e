#include "server/debug_log_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <mutex>
#include <string>

#include "common/date_time_text.h"
#include "common/text_encoding.h"
#include "server/io_error.h"

namespace server {
namespace {

std::mutex& writeLock() {
    static std::mutex lock;
    return lock;
}

void writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            int error = errno;
            ::close(fd);
            throw ioErrorFromErrno(error);
        }
        bytes.remove_prefix(static_cast<size_t>(written));
    }
}

}  // namespace

void DebugLogFile::write(std::string_view text) const {
    std::lock_guard guard(writeLock());
    // The time is taken under the lock, so lines stand in the order of their times.
    std::string line = common::germanDateTime(std::chrono::system_clock::now());
    line += ": ";
    line += text;
    line += "\r\n";
    std::string bytes = common::utf8ToWindows1252(line);

    int fd;
    do {
        fd = ::open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) throw ioErrorFromErrno(errno);
    writeAll(fd, bytes);
    if (::close(fd) != 0 && errno != EINTR) throw ioErrorFromErrno(errno);
}

}  // namespace server

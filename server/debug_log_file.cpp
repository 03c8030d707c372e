#include "server/debug_log_file.h"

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

}  // namespace

DebugLogFile::DebugLogFile(std::filesystem::path path)
    : file_(std::make_unique<common::FollowedFile>(std::move(path), 0644)) {}

void DebugLogFile::write(std::string_view text) const {
    std::lock_guard guard(writeLock());
    // The time is taken under the lock, so lines stand in the order of their times.
    std::string line = common::germanDateTime(std::chrono::system_clock::now());
    line += ": ";
    line += text;
    line += "\r\n";
    if (int error = file_->append(common::utf8ToWindows1252(line))) throw ioErrorFromErrno(error);
}

}  // namespace server

/*
 * Writes timestamped log entries as UTF-16 little-endian bytes: append prefixes the date and time,
 * ends the line with CR LF, converts it, and writes it under one lock that every instance shares.
 * A failed write sends the entry to syslog instead.
 */
#include "common/utf16_log_file.h"

#include <syslog.h>

#include <chrono>
#include <mutex>

#include "common/date_time_text.h"
#include "common/paths.h"
#include "common/text_encoding.h"

namespace common {
namespace {

// Built on first call, so every instance shares one lock.
std::mutex& appendLock() {
    static std::mutex lock;
    return lock;
}

}  // namespace

// 0666 less the umask, as the file streams that wrote it before created it.
Utf16LogFile::Utf16LogFile(std::filesystem::path path) : file_(std::move(path), 0666) {}

void Utf16LogFile::append(std::string_view text) {
    std::string line = germanDateTime(std::chrono::system_clock::now());
    line += ' ';
    line += text;
    line += "\r\n";
    std::u16string units = utf8ToUtf16(line);
    std::string bytes;
    bytes.reserve(units.size() * 2);
    // Low byte first: 'A' (0x0041) becomes 0x41, 0x00.
    for (char16_t unit : units) {
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }

    std::lock_guard guard(appendLock());
    // Any nonzero result counts as failure; syslog gets the text without its date.
    if (file_.append(bytes) != 0) {
        std::string name = programName();
        openlog(name.c_str(), LOG_PID, LOG_USER);
        syslog(LOG_ERR, "%.*s", static_cast<int>(text.size()), text.data());
        closelog();
    }
}

}  // namespace common

/*
 * Tests the debug log writer and the mapping of I/O failures to German error messages. Each write
 * appends one line: a date head, the text converted to Windows-1252, and CRLF. Concurrent writers
 * must never split or interleave lines. A path that cannot be written raises common::InOutError
 * with a numeric code, a German message and the class name "EInOutError". The same codes and
 * messages come from ioErrorFromErrno and ioErrorMessage.
 */
#include "server/debug_log_file.h"

#include <gtest/gtest.h>

#include <regex>
#include <thread>

#include "common/errors.h"
#include "server/io_error.h"
#include "tests/support/temp_folder.h"

namespace {

using testsupport::readFile;
using testsupport::TempFolder;
using testsupport::writeFile;

// A line head is a day.month.year date, optionally followed by hours:minutes:seconds, and then ":
// ".
const std::regex kLineHead(R"(\d\d\.\d\d\.\d{4}( \d\d:\d\d:\d\d)?: )");

TEST(DebugLog, FirstCallCreatesTheFileWithOneWindows1252Line) {
    TempFolder folder;
    server::DebugLogFile log(folder / "Tamrix_SQL_WEB_log.txt");
    log.write("INI ge\u00f6ffnet");

    // The UTF-8 "ö" must arrive as the single byte 0xF6, and match_continuous pins the head to the
    // very start of the file.
    std::string bytes = readFile(log.path());
    std::smatch head;
    ASSERT_TRUE(std::regex_search(bytes, head, kLineHead, std::regex_constants::match_continuous))
        << bytes;
    EXPECT_EQ(bytes.substr(head.length()),
              "INI ge\xF6"
              "ffnet\r\n");
}

TEST(DebugLog, AppendsAndKeepsWhatIsThere) {
    TempFolder folder;
    writeFile(folder / "log.txt", "earlier line\r\n");
    server::DebugLogFile log(folder / "log.txt");
    // The text is written as given, so line breaks inside it are kept; only the head and CRLF are
    // added.
    log.write("");  // an empty text still makes a line ending in ": "
    log.write("Verbinde\nzweite Zeile\n\r");

    std::string bytes = readFile(log.path());
    ASSERT_TRUE(bytes.starts_with("earlier line\r\n"));
    // 14 is the length of "earlier line\r\n".
    std::string rest = bytes.substr(14);
    EXPECT_TRUE(std::regex_match(
        rest, std::regex(R"([0-9. :]+: \r\n[0-9. :]+: Verbinde\nzweite Zeile\n\r\r\n)")))
        << rest;
}

TEST(DebugLog, ConcurrentWritersProduceWholeLinesInOrder) {
    TempFolder folder;
    server::DebugLogFile log(folder / "log.txt");
    constexpr int kThreads = 6, kLines = 150;
    {
        std::vector<std::jthread> writers;
        for (int t = 0; t < kThreads; ++t) {
            writers.emplace_back([&log, t] {
                for (int i = 0; i < kLines; ++i) {
                    log.write("thread " + std::to_string(t) + " line " + std::to_string(i) + " " +
                              std::string(200, char('a' + t)));
                }
            });
        }
    }
    std::string bytes = readFile(log.path());
    std::regex line(R"([0-9. :]+: thread (\d) line (\d+) ([a-z]{200})\r\n)");
    // next[t] holds the line number the next match from thread t must carry; it is counted
    // separately for each thread.
    std::vector<int> next(kThreads, 0);
    int count = 0;
    for (std::sregex_iterator it(bytes.begin(), bytes.end(), line), end; it != end; ++it) {
        int t = std::stoi((*it)[1]);
        EXPECT_EQ(std::stoi((*it)[2]), next[t]++) << "lines of one thread out of order";
        EXPECT_EQ((*it)[3], std::string(200, char('a' + t)));
        ++count;
    }
    EXPECT_EQ(count, kThreads * kLines);
    // Nothing between the whole lines.
    EXPECT_EQ(std::regex_replace(bytes, line, ""), "");
}

TEST(DebugLog, FailuresRaiseGermanInOutErrors) {
    TempFolder folder;
    struct Case {
        std::filesystem::path path;
        int code;
        const char* message;
    } cases[] = {
        {folder / "missing-folder" / "log.txt", 3, "Ung\u00fcltiger Dateiname"},
        {folder.path(), 5, "Dateizugriff verweigert"},  // a folder is no file
    };
    // Each case must throw; reaching ADD_FAILURE means no error was raised.
    for (const Case& c : cases) {
        try {
            server::DebugLogFile(c.path).write("x");
            ADD_FAILURE() << "no error for " << c.path;
        } catch (const common::InOutError& error) {
            EXPECT_EQ(error.code(), c.code);
            EXPECT_STREQ(error.what(), c.message);
            EXPECT_STREQ(error.className(), "EInOutError");
        }
    }
    // A failed write must not create the missing folder on the way.
    EXPECT_FALSE(std::filesystem::exists(folder / "missing-folder"));
}

TEST(IoError, MessagesByCode) {
    struct Case {
        int errnoValue;
        int code;
        const char* message;
    } cases[] = {
        {ENOENT, 3, "Ung\u00fcltiger Dateiname"},
        {EMFILE, 4, "Zu viele ge\u00f6ffnete Dateien"},
        {EACCES, 5, "Dateizugriff verweigert"},
        {ENOSPC, 101, "Zu wenig Speicherplatz"},
        {ETXTBSY, 32, "E/A-Fehler 32"},
        {EIO, 1117, "E/A-Fehler 1117"},
        {ESTALE, ESTALE, ""},
    };
    for (const Case& c : cases) {
        common::InOutError error = server::ioErrorFromErrno(c.errnoValue);
        EXPECT_EQ(error.code(), c.code);
        // An empty message in the table stands for the generic "E/A-Fehler <code>". For example,
        // ESTALE keeps its own errno value as its code.
        std::string expected = *c.message ? c.message : "E/A-Fehler " + std::to_string(c.code);
        EXPECT_EQ(error.what(), expected);
    }
    // ioErrorMessage also covers codes that no errno in the table above maps to.
    EXPECT_EQ(server::ioErrorMessage(2), "Datei nicht gefunden");
    EXPECT_EQ(server::ioErrorMessage(100), "Versuch hinter dem Dateiende zu lesen");
    EXPECT_EQ(server::ioErrorMessage(106), "Ung\u00fcltige numerische Eingabe");
}

}  // namespace

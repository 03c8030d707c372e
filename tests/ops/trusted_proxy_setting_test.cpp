/*
 * Checks how TIWServerController reads [Network] TrustedProxies and HostNames from a settings file
 * written into a temp folder. startWith collects the messages of the error callback instead of
 * failing, so the tests can count them and compare their exact German text. A wrong entry gives
 * one message and an empty list, while Port, DBName and the debug log of the start remain as they
 * would be without it.
 */
#include <gtest/gtest.h>

#include "server/server_controller.h"
#include "tests/support/log_files.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

// The controller and the messages its error callback got while it was built.
struct Started {
    std::unique_ptr<server::TIWServerController> controller;
    std::vector<std::string> errors;
};

// Both folders must exist before the settings file is written into data.
Started startWith(const testsupport::TempFolder& folder, const std::string& settings) {
    fs::create_directories(folder / "data");
    fs::create_directories(folder / "program");
    testsupport::writeFile(folder / "data" / "Tamrix_WEB_settings.ini", settings);
    std::vector<std::string> errors;
    auto controller = std::make_unique<server::TIWServerController>(
        server::ControllerFolders{folder / "data", folder / "program"},
        [&errors](const std::string& message) { errors.push_back(message); });
    // The messages gathered during construction are moved into the result.
    return {std::move(controller), std::move(errors)};
}

TEST(TrustedProxySetting, IsReadFromTheNetworkSection) {
    testsupport::TempFolder folder;
    // CRLF line ends, spaces around '=' and a space after the comma must all still parse.
    Started started =
        startWith(folder, "[Network]\r\nPort=4711\r\nTrustedProxies = 127.0.0.1, ::1\r\n");
    EXPECT_TRUE(started.errors.empty());
    EXPECT_TRUE(started.controller->TrustedProxies().contains("127.0.0.1"));
    EXPECT_TRUE(started.controller->TrustedProxies().contains("::1"));

    testsupport::TempFolder other;
    // Without a TrustedProxies line the list is empty.
    EXPECT_TRUE(
        startWith(other, "[Network]\r\nPort=4711\r\n").controller->TrustedProxies().empty());
}

// A wrong entry is reported and trusts nobody; the other settings and the
// debug log lines of the start are all there.
TEST(TrustedProxySetting, AWrongEntryIsReportedAndCostsOnlyItself) {
    testsupport::TempFolder folder;
    Started started = startWith(folder,
                                "[Network]\r\nPort=4711\r\nTrustedProxies=127.0.0.1, proxy.lan\r\n"
                                "[Database]\r\nDBName=/srv/cat.fdb\r\n");
    ASSERT_EQ(started.errors.size(), 1u);
    EXPECT_EQ(started.errors[0],
              "[Network] TrustedProxies: 'proxy.lan' ist keine g\u00fcltige IP-Adresse");
    EXPECT_TRUE(started.controller->TrustedProxies().empty());
    EXPECT_EQ(started.controller->Port(), 4711);
    EXPECT_EQ(started.controller->DBName(), "/srv/cat.fdb");
    // Three debug log entries are expected from the start, the same as without the wrong entry.
    EXPECT_EQ(testsupport::debugLogTexts(folder / "data" / "Tamrix_SQL_WEB_log.txt").size(), 3u);
}

// The host names next to it: the framework names the wrong entry, the
// settings step words it.
TEST(TrustedProxySetting, AWrongHostNameIsReportedInTheSameWay) {
    testsupport::TempFolder folder;
    Started started =
        startWith(folder, "[Network]\r\nPort=4711\r\nHostNames=opac.example, opac/x\r\n");
    ASSERT_EQ(started.errors.size(), 1u);
    EXPECT_EQ(started.errors[0], "[Network] HostNames: 'opac/x' ist kein g\u00fcltiger Hostname");
    // A single wrong host name empties the whole list, as with TrustedProxies.
    EXPECT_TRUE(started.controller->HostNames().empty());
}

}  // namespace

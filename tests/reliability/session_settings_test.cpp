// The session limits come from the [Network] section of the settings file;
// a value that is no number or below its minimum is an error of the
// settings step and leaves the default.
#include <gtest/gtest.h>

#include "server/server_controller.h"
#include "tests/support/temp_folder.h"

namespace reliability {
namespace {

TEST(SessionSettings, LimitsAreReadWithTheirDefaultsAndMinimums) {
    struct Case {
        const char* network;
        int maxSessions, perMinute, timeout, perClient, headTimeout;
        const char* error;
    };
    const Case cases[] = {
        {"", 2000, 60, 10, 50, 10, ""},
        {"MaxSessions=50\nNewSessionsPerMinute=0\nSessionTimeout=$2\n", 50, 0, 2, 50, 10, ""},
        {"MaxSessions=0\n", 2000, 60, 10, 50, 10, "[Network] MaxSessions: '0' ist kleiner als 1"},
        {"NewSessionsPerMinute=viele\n", 2000, 60, 10, 50, 10,
         "[Network] NewSessionsPerMinute: 'viele' ist kein g\u00fcltiger Integerwert"},
        {"SessionTimeout=-5\n", 2000, 60, 10, 50, 10,
         "[Network] SessionTimeout: '-5' ist kleiner als 1"},
        // The keys that came later are read after the others: a wrong one
        // among them leaves the earlier ones as read.
        {"MaxSessions=70\nMaxSessionsPerClient=5\nRequestHeadTimeout=3\n", 70, 60, 10, 5, 3, ""},
        {"MaxSessions=70\nMaxSessionsPerClient=0\n", 70, 60, 10, 50, 10,
         "[Network] MaxSessionsPerClient: '0' ist kleiner als 1"},
        {"MaxSessions=70\nRequestHeadTimeout=kurz\n", 70, 60, 10, 50, 10,
         "[Network] RequestHeadTimeout: 'kurz' ist kein g\u00fcltiger Integerwert"},
    };
    for (const Case& c : cases) {
        testsupport::TempFolder root;
        std::filesystem::create_directory(root / "data");
        testsupport::writeFile(root / "data" / "Tamrix_WEB_settings.ini",
                               std::string("[Network]\nPort=8080\n") + c.network);
        std::string error;
        server::TIWServerController controller(
            {root / "data", root.path()}, [&](const std::string& message) { error = message; });
        EXPECT_EQ(error, c.error) << c.network;
        EXPECT_EQ(controller.MaxSessions(), c.maxSessions) << c.network;
        EXPECT_EQ(controller.NewSessionsPerMinute(), c.perMinute) << c.network;
        EXPECT_EQ(controller.SessionTimeout(), c.timeout) << c.network;
        EXPECT_EQ(controller.MaxSessionsPerClient(), c.perClient) << c.network;
        EXPECT_EQ(controller.RequestHeadTimeout(), c.headTimeout) << c.network;
    }
}

}  // namespace
}  // namespace reliability

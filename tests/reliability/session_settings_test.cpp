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
        int maxSessions, perMinute, timeout;
        const char* error;
    };
    const Case cases[] = {
        {"", 2000, 60, 10, ""},
        {"MaxSessions=50\nNewSessionsPerMinute=0\nSessionTimeout=$2\n", 50, 0, 2, ""},
        {"MaxSessions=0\n", 2000, 60, 10, "[Network] MaxSessions: '0' ist kleiner als 1"},
        {"NewSessionsPerMinute=viele\n", 2000, 60, 10,
         "[Network] NewSessionsPerMinute: 'viele' ist kein g\u00fcltiger Integerwert"},
        {"SessionTimeout=-5\n", 2000, 60, 10, "[Network] SessionTimeout: '-5' ist kleiner als 1"},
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
    }
}

}  // namespace
}  // namespace reliability

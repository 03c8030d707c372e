// The database time limits and the longest result list come from the
// [Database] section of the settings file, after the original keys; a value
// that is no number or below one is an error of the settings step and
// leaves the default.
#include <gtest/gtest.h>

#include "server/server_controller.h"
#include "tests/support/temp_folder.h"

namespace reliability {
namespace {

TEST(DatabaseSettings, LimitsAreReadWithTheirDefaultsAndMinimums) {
    struct Case {
        const char* database;
        int statementTimeout, connectTimeout, maxListRows;
        const char* error;
    };
    const Case cases[] = {
        {"", 10, 5, 2000000, ""},
        {"StatementTimeout=1\nConnectTimeout=$3\nMaxListRows=500\n", 1, 3, 500, ""},
        {"StatementTimeout=0\n", 10, 5, 2000000,
         "[Database] StatementTimeout: '0' ist kleiner als 1"},
        {"ConnectTimeout=lang\n", 10, 5, 2000000,
         "[Database] ConnectTimeout: 'lang' ist kein g\u00fcltiger Integerwert"},
        {"MaxListRows=0\n", 10, 5, 2000000, "[Database] MaxListRows: '0' ist kleiner als 1"},
    };
    for (const Case& c : cases) {
        testsupport::TempFolder root;
        std::filesystem::create_directory(root / "data");
        testsupport::writeFile(root / "data" / "Tamrix_WEB_settings.ini",
                               std::string("[Database]\nDBName=x.fdb\n") + c.database);
        std::string error;
        server::TIWServerController controller(
            {root / "data", root.path()}, [&](const std::string& message) { error = message; });
        EXPECT_EQ(error, c.error) << c.database;
        EXPECT_EQ(controller.DBName(), "x.fdb") << "the original keys are read first";
        EXPECT_EQ(controller.StatementTimeout(), c.statementTimeout) << c.database;
        EXPECT_EQ(controller.ConnectTimeout(), c.connectTimeout) << c.database;
        EXPECT_EQ(controller.MaxListRows(), c.maxListRows) << c.database;
    }
}

}  // namespace
}  // namespace reliability

// [Privacy] ReaderNames: own unless the file says all; any other value is
// reported and leaves the names private.
#include <gtest/gtest.h>

#include "server/server_controller.h"
#include "tests/support/temp_folder.h"

namespace {

using server::ReaderNames;

TEST(ReaderNamesSetting, OwnUnlessTheFileSaysAll) {
    // Each case gives settings lines appended after a [Database] section, the expected setting and
    // the expected start of the error text.
    struct Case {
        const char* lines;
        ReaderNames shown;
        const char* error;
    };
    for (const Case& c : {
             Case{"", ReaderNames::Own, ""},
             Case{"[Privacy]\r\nReaderNames=own\r\n", ReaderNames::Own, ""},
             Case{"[Privacy]\r\nReaderNames=all\r\n", ReaderNames::All, ""},
             Case{"[privacy]\r\nreadernames=ALL\r\n", ReaderNames::All, ""},
             Case{"[Privacy]\r\nReaderNames=alle\r\n", ReaderNames::Own,
                  "[Privacy] ReaderNames: 'alle' ist weder own noch all"},
             // A wrong value elsewhere never makes the names public.
             Case{"[Network]\r\nMaxSessions=x\r\n[Privacy]\r\nReaderNames=all\r\n",
                  ReaderNames::Own, "[Network] MaxSessions"},
         }) {
        SCOPED_TRACE(c.lines);
        testsupport::TempFolder data;
        testsupport::writeFile(data / "Tamrix_WEB_settings.ini",
                               std::string("[Database]\r\nDBName=x.fdb\r\n") + c.lines);
        std::string error;
        server::TIWServerController controller({data.path(), data.path()},
                                               [&](const std::string& text) { error = text; });
        EXPECT_EQ(controller.ReaderNamesShown(), c.shown);
        // rfind(prefix, 0) == 0 checks that the error starts with the prefix; an empty prefix
        // passes for any error text.
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
        // DBName must read "x.fdb" in every case, including those that report an error.
        EXPECT_EQ(controller.DBName(), "x.fdb");
    }
}

}  // namespace

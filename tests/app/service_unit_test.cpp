/*
 * Tests how unitFileText writes systemd unit files and how the built service program installs and
 * uninstalls itself in a temporary program folder. Paths are written quoted, with quotes and
 * backslashes escaped and % and $ doubled; a value holding a line break, or a user name that is
 * empty or has a blank or %, throws common::Error. The program tests run the copied binary and
 * read the unit file, copied settings, debug log and framework log it leaves behind.
 */
#include <gtest/gtest.h>

#include "app/systemd_service.h"
#include "common/errors.h"
#include "tests/app/installed_program.h"
#include "tests/support/log_files.h"

namespace {

namespace fs = std::filesystem;
using testsupport::debugLogTexts;
using testsupport::frameworkLogText;
using testsupport::InstalledProgram;
using testsupport::readFile;

TEST(ServiceUnit, QuotesPathsSoTheyAreTakenLiterally) {
    app::ServiceUnit unit{"Tamrix_WEB", "WEB-OPAC f\u00fcr Morvak Tamrix",
                          "/opt/my \"web\"/50%/$HOME\\bin", fs::path("/srv/data %h"), std::nullopt};
    std::string text = app::unitFileText(unit);
    EXPECT_NE(text.find("Description=WEB-OPAC f\u00fcr Morvak Tamrix\n"), std::string::npos);
    EXPECT_NE(text.find("Type=notify\n"), std::string::npos);
    EXPECT_NE(text.find("Restart=on-failure\n"), std::string::npos);
    EXPECT_NE(text.find("\nLimitNOFILE=65536\n"), std::string::npos);
    // For example, 50% becomes 50%%, $HOME becomes $$HOME, and each quote and backslash gets a
    // backslash before it.
    EXPECT_NE(text.find("ExecStart=\"/opt/my \\\"web\\\"/50%%/$$HOME\\\\bin\"\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("Environment=\"TAMRIX_DATA_DIR=/srv/data %%h\"\n"), std::string::npos)
        << text;

    // Without a data folder no Environment line is written at all.
    unit.dataFolder.reset();
    EXPECT_EQ(app::unitFileText(unit).find("Environment="), std::string::npos);
    unit.binary = "/opt/evil\nExecStartPre=/bin/sh";
    EXPECT_THROW(app::unitFileText(unit), common::Error);
}

TEST(ServiceUnit, RunsAsTheServiceAccountWhenGivenOne) {
    app::ServiceUnit unit{"Tamrix_WEB", "WEB-OPAC", "/opt/tamrix-web/Tamrix_WEB_15", std::nullopt,
                          std::nullopt};
    EXPECT_EQ(app::unitFileText(unit).find("User="), std::string::npos);
    EXPECT_EQ(app::unitFileText(unit).find("AmbientCapabilities="), std::string::npos);

    unit.user = "tamrix-web";
    std::string text = app::unitFileText(unit);
    EXPECT_NE(text.find("\nUser=tamrix-web\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nAmbientCapabilities=CAP_NET_BIND_SERVICE\n"), std::string::npos);
    EXPECT_NE(text.find("\nNoNewPrivileges=true\n"), std::string::npos);
    EXPECT_LT(text.find("User="), text.find("[Install]"));

    for (const char* wrong : {"", "root\nExecStartPre=/bin/sh", "a b", "%n"}) {
        unit.user = wrong;
        EXPECT_THROW(app::unitFileText(unit), common::Error) << wrong;
    }
}

const char* const kSettings = "[Network]\r\nPort=52499\r\n";

TEST(ServiceUnit, InstallThenUninstallWithTheRealProgram) {
    InstalledProgram program(TAMRIX_SERVICE_BUILD, kSettings);

    std::string output;
    ASSERT_EQ(program.run({"-INSTALL"}, &output), 0);
    EXPECT_EQ(output, "Service installed successfully\n");
    std::string unit = readFile(program.unitFile());
    EXPECT_NE(unit.find("Description=WEB-OPAC f\u00fcr Morvak Tamrix\n"), std::string::npos);
    EXPECT_NE(unit.find("ExecStart=\"" + program.binary().string() + "\"\n"), std::string::npos)
        << unit;
    EXPECT_NE(unit.find("Environment=\"TAMRIX_DATA_DIR=" + program.dataFolder().string() + "\"\n"),
              std::string::npos);
    // The settings step ran: the settings were copied and read.
    EXPECT_EQ(readFile(program.dataFolder() / "Tamrix_WEB_settings.ini"), kSettings);

    // Neither the letter case nor the lead character of the switch matters, and -SILENT suppresses
    // the output.
    ASSERT_EQ(program.run({"/uninstall", "-SILENT"}, &output), 0);
    EXPECT_EQ(output, "");
    EXPECT_FALSE(fs::exists(program.unitFile()));

    // Each run starts the program once, so the three log texts appear twice; the literal is split
    // because the hex escape would otherwise swallow the following ff.
    std::vector<std::string> oneStart = {
        "INI ge\xF6"
        "ffnet",
        "Port = 52499", "Logo = " + (program.dataFolder() / "Tamrix_WEB_Files").string() + "/"};
    std::vector<std::string> twoStarts = oneStart;
    twoStarts.insert(twoStarts.end(), oneStart.begin(), oneStart.end());
    EXPECT_EQ(debugLogTexts(program.debugLog()), twoStarts);
}

TEST(ServiceUnit, RefusalsAreLoggedWithTheAdministratorNote) {
    InstalledProgram program(TAMRIX_SERVICE_BUILD, kSettings);
    // Uninstalling before any install and installing a second time both fail, and the second
    // install leaves the unit file as it was.
    EXPECT_NE(program.run({"-UNINSTALL"}), 0);
    ASSERT_EQ(program.run({"-INSTALL", "-SILENT"}), 0);
    std::string before = readFile(program.unitFile());
    EXPECT_NE(program.run({"-INSTALL"}), 0);
    EXPECT_EQ(readFile(program.unitFile()), before);

    std::string log = frameworkLogText(program.frameworkLog());
    EXPECT_NE(log.find("Error: Der angegebene Dienst ist kein installierter Dienst"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("Error: Der angegebene Dienst ist bereits vorhanden"), std::string::npos);
    // The framework log separates its lines with CR LF.
    EXPECT_NE(log.find("\r\nWindows services must be managed from an administrator account.\r\n"),
              std::string::npos);
}

}  // namespace

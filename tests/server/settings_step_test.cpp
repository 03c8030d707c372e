/*
 * Tests the controller's settings step at start-up. It reads the data folder's settings file,
 * copying it once from the program folder when missing, and checks the defaults, the port texts,
 * the Debug and Logo values and the lines written to the debug log. Errors go to the callback
 * given to the controller; the step then stops and later values keep their unread state. Each test
 * gets a fresh temp root. The program folder always exists there, while the data folder exists
 * only when a test creates it.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include "common/errors.h"
#include "server/server_controller.h"
#include "tests/support/log_files.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using server::TIWServerController;
using testsupport::debugLogTexts;
using testsupport::readFile;
using testsupport::TempFolder;
using testsupport::writeFile;

// A program folder and a data folder (created on request) under one temp folder.
class SettingsStep : public ::testing::Test {
  protected:
    // Only the program folder is made here, so tests can also start without a data folder.
    SettingsStep() { fs::create_directory(programFolder()); }

    fs::path dataFolder() const { return root_ / "data"; }
    fs::path programFolder() const { return root_ / "program"; }
    fs::path dataSettings() const { return dataFolder() / "Tamrix_WEB_settings.ini"; }
    fs::path programSettings() const { return programFolder() / "settings.ini"; }
    fs::path debugLog() const { return dataFolder() / "Tamrix_SQL_WEB_log.txt"; }
    // Ends with "/" so that file names can be appended directly.
    std::string logoFolder() const { return (dataFolder() / "Tamrix_WEB_Files").string() + "/"; }

    // errors_ is cleared first, so it holds only the messages of this start.
    std::unique_ptr<TIWServerController> start() {
        errors_.clear();
        return std::make_unique<TIWServerController>(
            server::ControllerFolders{dataFolder(), programFolder()},
            [this](const std::string& message) { errors_.push_back(message); });
    }

    std::unique_ptr<TIWServerController> startWithData(const std::string& settings) {
        fs::create_directory(dataFolder());
        writeFile(dataSettings(), settings);
        return start();
    }

    TempFolder root_;
    std::vector<std::string> errors_;
};

TEST_F(SettingsStep, ReadsTheDataFolderFileAndIgnoresTheProgramFolderFile) {
    // Port 1111 in the program folder file must have no effect while the data folder has its own
    // file.
    writeFile(programSettings(), "[Network]\nPort=1111\n");
    auto controller = startWithData(
        "[Network]\r\nPort=4711\r\nSSLPort=4712\r\n"
        "[Database]\r\nDBName=/srv/cat.fdb\r\nHostName=dbhost\r\nDEBUG=ON\r\n"
        "User=READER\r\nPassword=geheim#1\r\n");
    EXPECT_TRUE(errors_.empty());
    EXPECT_EQ(controller->filename(), dataSettings());
    EXPECT_EQ(controller->Port(), 4711);
    EXPECT_EQ(controller->SSLPort(), 4712);
    EXPECT_EQ(controller->DBName(), "/srv/cat.fdb");
    EXPECT_EQ(controller->HostName(), "dbhost");
    EXPECT_EQ(controller->Debug(), "ON");
    EXPECT_EQ(controller->DBUser(), "READER");
    EXPECT_EQ(controller->DBPassword(), "geheim#1");

    // "geöffnet" is expected as Windows-1252 bytes. Only the port and the logo are logged after
    // the open line.
    std::vector<std::string> expected = {
        "INI ge\xF6"
        "ffnet",
        "Port = 4711", "Logo = " + logoFolder()};
    EXPECT_EQ(debugLogTexts(debugLog()), expected);
    // The password must never reach the log.
    EXPECT_EQ(readFile(debugLog()).find("geheim"), std::string::npos);
}

TEST_F(SettingsStep, DefaultsOfAnEmptyFile) {
    auto controller = startWithData("");
    EXPECT_TRUE(errors_.empty());
    EXPECT_EQ(controller->Port(), 52444);
    EXPECT_EQ(controller->SSLPort(), 443);
    EXPECT_EQ(controller->DBName(), "");
    EXPECT_EQ(controller->HostName(), "");
    EXPECT_EQ(controller->Debug(), "OFF");
    EXPECT_EQ(controller->DBUser(), "TAMRIX");
    EXPECT_EQ(controller->DBPassword(), "KupW7342#");
    EXPECT_EQ(controller->LogoName(), logoFolder());
}

TEST_F(SettingsStep, CopiesTheProgramFolderFileOnceAndReadsTheCopy) {
    fs::create_directory(dataFolder());
    // "$CCDD" is hex for 0xCCDD = 52445.
    writeFile(programSettings(), "[Network]\nPort=$CCDD\n");
    auto first = start();
    EXPECT_TRUE(errors_.empty());
    EXPECT_EQ(first->filename(), dataSettings());
    // The copy is byte-for-byte, LF line endings included.
    EXPECT_EQ(readFile(dataSettings()), "[Network]\nPort=$CCDD\n");
    EXPECT_EQ(first->Port(), 52445);
    first.reset();

    // The next start reads the copy, whatever the program folder's file says now.
    writeFile(programSettings(), "[Network]\nPort=9999\n");
    auto second = start();
    EXPECT_TRUE(errors_.empty());
    EXPECT_EQ(second->Port(), 52445);
    EXPECT_EQ(readFile(dataSettings()), "[Network]\nPort=$CCDD\n");
}

TEST_F(SettingsStep, DataFolderWithoutAnySettingsFile) {
    fs::create_directory(dataFolder());
    auto controller = start();
    // The error comes through the callback and the port stays at 66554, the value seen in every
    // failed step here.
    EXPECT_EQ(errors_, std::vector<std::string>{"Die angegebene Datei wurde nicht gefunden"});
    EXPECT_EQ(controller->filename(), dataSettings());
    EXPECT_EQ(controller->Port(), 66554);
    EXPECT_EQ(controller->DBName(), "");
    EXPECT_FALSE(fs::exists(dataSettings()));
    // Nothing was copied or created: there was no source file.
    EXPECT_FALSE(fs::exists(debugLog()));  // the step ended before its first log line
}

TEST_F(SettingsStep, NoDataFolderOpensTheProgramFolderFileButReadsNothing) {
    writeFile(programSettings(), "[Network]\nPort=4711\n[Database]\nDBName=x.fdb\n");
    auto controller = start();
    // Without a data folder the step names the program folder file but reads no value from it, and
    // it does not create the data folder.
    EXPECT_EQ(errors_, std::vector<std::string>{"Ung\u00fcltiger Dateiname"});
    EXPECT_EQ(controller->filename(), programSettings());
    EXPECT_EQ(controller->Port(), 66554);
    EXPECT_EQ(controller->DBName(), "");
    EXPECT_FALSE(fs::exists(dataFolder()));
}

TEST_F(SettingsStep, PortTexts) {
    struct Case {
        std::string line;  // the [Network] line, if any
        int port;
        std::string error;
    } cases[] = {
        {"", 52444, ""},
        {"Port=52444", 52444, ""},
        {"Port=$CCDC", 52444, ""},
        {"Port=  0x1F90", 8080, ""},
        {"Port=", 66554, "'' ist kein g\u00fcltiger Integerwert"},
        {"Port=80 80", 66554, "'80 80' ist kein g\u00fcltiger Integerwert"},
        {"Port=\"52444\"", 52444, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // Removing the data folder also removes the previous case's log and settings.
        fs::remove_all(dataFolder());
        auto controller = startWithData("[Network]\n" + c.line + "\n[Database]\nDBName=a.fdb\n");
        EXPECT_EQ(controller->Port(), c.port);
        if (c.error.empty()) {
            EXPECT_TRUE(errors_.empty());
            EXPECT_EQ(controller->DBName(), "a.fdb");
        } else {
            EXPECT_EQ(errors_, std::vector<std::string>{c.error});
            EXPECT_EQ(controller->DBName(), "");  // the step ended at the port
            // Only the open line was logged before the step stopped.
            EXPECT_EQ(debugLogTexts(debugLog()), std::vector<std::string>{"INI ge\xF6"
                                                                          "ffnet"});
        }
    }
}

TEST_F(SettingsStep, DebugValueIsKeptExactly) {
    for (const char* value : {"ON", "on", "On", "OFF", ""}) {
        // The lower-case section and key are found, and the value is kept with its case.
        auto controller = startWithData(std::string("[database]\ndebug=") + value + "\n");
        EXPECT_EQ(controller->Debug(), value);
    }
}

TEST_F(SettingsStep, LogoCompletion) {
    fs::create_directory(dataFolder());
    writeFile(root_ / "existing.jpg", "jpeg");
    fs::path cwdBefore = fs::current_path();
    // Changes the process-wide current folder; cwdBefore restores it at the end.
    fs::current_path(root_.path());  // relative names count from the current folder
    struct Case {
        std::string value;
        std::string logoName;
    } cases[] = {
        {"", logoFolder()},
        {"logo.jpg", logoFolder() + "logo.jpg"},
        {"existing.jpg", "existing.jpg"},
        {(root_ / "existing.jpg").string(), (root_ / "existing.jpg").string()},
        {"data", logoFolder() + "data"},  // a folder is no picture file
    };
    for (const Case& c : cases) {
        writeFile(dataSettings(), "[Pictures]\nLogo=" + c.value + "\n");
        auto controller = start();
        EXPECT_EQ(controller->LogoName(), c.logoName) << c.value;
        // The log grows with each start, so back() is this start's Logo line.
        EXPECT_EQ(debugLogTexts(debugLog()).back(), "Logo = " + c.logoName);
    }
    fs::current_path(cwdBefore);
}

TEST_F(SettingsStep, ErrorReportWritesClassAndMessageWithLfCr) {
    auto controller = startWithData("");
    // The report names std types by their C++ name and ConvertError as EConvertError, and joins
    // the two parts with "\n\r".
    controller->IWServerControllerBaseException(std::runtime_error("Titel nicht gefunden"));
    controller->IWServerControllerBaseException(
        common::ConvertError("'x' ist kein g\u00fcltiger Integerwert"));

    std::vector<std::string> texts = debugLogTexts(debugLog());
    // Three lines from the start, then one line per reported exception.
    ASSERT_EQ(texts.size(), 5u);
    EXPECT_EQ(texts[3],
              "Exception = std::runtime_error\n\rException message = Titel nicht gefunden");
    EXPECT_EQ(
        texts[4],
        "Exception = EConvertError\n\rException message = 'x' ist kein g\xFCltiger Integerwert");
}

TEST_F(SettingsStep, ErrorReportSwallowsAFailingLogLine) {
    auto controller = startWithData("");
    // With the data folder gone the log line cannot be written; the handler must still not throw.
    fs::remove_all(dataFolder());
    EXPECT_NO_THROW(controller->IWServerControllerBaseException(std::runtime_error("x")));
}

}  // namespace

#include "server/server_controller.h"

#include <strings.h>

#include <system_error>

#include "common/errors.h"
#include "common/ini_file.h"
#include "common/integer_text.h"
#include "common/paths.h"
#include "server/application_error.h"
#include "server/file_copy.h"
#include "server/page_words.h"
#include "server/user_session.h"
#include "server/visitor_message.h"
#include "web/http/header_list.h"
#include "web/http/public_address.h"
#include "web/page/session.h"

namespace server {
namespace {

namespace fs = std::filesystem;

bool fileExists(const fs::path& path) {
    std::error_code error;
    return fs::is_regular_file(path, error);
}

bool folderExists(const fs::path& path) {
    std::error_code error;
    return fs::is_directory(path, error);
}

// A whole number of at least minimum; anything else throws, naming the key.
int readLimit(const common::IniFile& ini, const char* section, const char* key, int fallback,
              int minimum) {
    std::string name = std::string("[") + section + "] " + key;
    std::string text = ini.readString(section, key, std::to_string(fallback));
    int value = 0;
    try {
        value = common::parseInteger(text);
    } catch (const common::ConvertError& error) {
        throw common::ConvertError(name + ": " + error.what());
    }
    if (value < minimum)
        throw common::ConvertError(name + ": '" + text + "' ist kleiner als " +
                                   std::to_string(minimum));
    return value;
}

}  // namespace

TIWServerController::TIWServerController()
    : TIWServerController({common::dataFolder(), common::programFolder()}, showApplicationError) {}

TIWServerController::TIWServerController(ControllerFolders folders, ErrorReport reportError)
    : folders_(std::move(folders)),
      reportError_(std::move(reportError)),
      debugLog_(folders_.dataFolder / DebugLogFileName) {
    web::usePageTexts(germanPageTexts());
    IWServerControllerBaseCreate();
}

TIWServerController::~TIWServerController() = default;

void TIWServerController::DebugLog(std::string_view derText) {
    debugLog_.write(derText);
}

std::string TIWServerController::logoFolder() const {
    return (folders_.dataFolder / LogoFolderName).string() + "/";
}

// The settings step: an error ends it where it happens and is reported;
// fields not yet read keep their previous values.
void TIWServerController::IWServerControllerBaseCreate() {
    try {
        readSettings();
    } catch (const std::exception& error) {
        if (reportError_) reportError_(error.what());
    }
}

void TIWServerController::readSettings() {
    filename_ = folders_.dataFolder / SettingsFileName;
    if (!fileExists(filename_)) {
        if (folderExists(folders_.dataFolder)) {
            copyFileNoOverwrite(folders_.programFolder / ProgramSettingsFileName, filename_);
        } else {
            filename_ = folders_.programFolder / ProgramSettingsFileName;
        }
    }

    common::IniFile ini(filename_);
    DebugLog("INI ge\u00f6ffnet");

    port_ = common::parseInteger(ini.readString("Network", "Port", "52444"));

    dbName_ = ini.readString("Database", "DBName", "");
    hostName_ = ini.readString("Database", "HostName", "");
    debug_ = ini.readString("Database", "DEBUG", "OFF");
    logoName_ = ini.readString("Pictures", "Logo", "");

    // A name that is no existing file (relative names count from the
    // current folder) lies in the logo folder; an empty one names the folder.
    if (!fileExists(logoName_)) logoName_ = logoFolder() + logoName_;

    DebugLog("Port = " + std::to_string(port_));
    DebugLog("Logo = " + logoName_);

    // The keys below came later: a wrong value among them never keeps the
    // ones above from being read.
    sslPort_ = common::parseInteger(ini.readString("Network", "SSLPort", "443"));
    dbUser_ = ini.readString("Database", "User", StandardDatabaseUser);
    dbPassword_ = ini.readString("Database", "Password", StandardDatabasePassword);
    try {
        hostNames_ = web::HostNames::parse(ini.readString("Network", "HostNames", ""));
    } catch (const web::WrongListItem& error) {
        throw common::ConvertError("[Network] HostNames: '" + error.item() +
                                   "' ist kein g\u00fcltiger Hostname");
    }
    // Requests through a proxy whose entry is wrong count as remote.
    try {
        trustedProxies_ =
            web::TrustedProxies::parse(ini.readString("Network", "TrustedProxies", ""));
    } catch (const web::WrongListItem& error) {
        throw common::ConvertError("[Network] TrustedProxies: '" + error.item() +
                                   "' ist keine g\u00fcltige IP-Adresse");
    }
    readSessionLimits(ini);
    readDatabaseLimits(ini);
    readPrivacy(ini);
    readPublicAddress(ini);
}

// The limits that keep floods of sessions (each with a database connection)
// from exhausting the server. A value that is no number, or one below its
// minimum, ends the settings step like any other wrong value; the limits
// not read by then keep their defaults.
void TIWServerController::readSessionLimits(const common::IniFile& ini) {
    auto read = [&ini](const char* key, int fallback, int minimum) {
        return readLimit(ini, "Network", key, fallback, minimum);
    };
    maxSessions_ = read("MaxSessions", maxSessions_, 1);
    newSessionsPerMinute_ = read("NewSessionsPerMinute", newSessionsPerMinute_, 0);
    sessionTimeout_ = read("SessionTimeout", sessionTimeout_, 1);
    maxConnectionsPerClient_ = read("MaxConnectionsPerClient", maxConnectionsPerClient_, 1);
    maxSessionsPerClient_ = read("MaxSessionsPerClient", maxSessionsPerClient_, 1);
    requestHeadTimeout_ = read("RequestHeadTimeout", requestHeadTimeout_, 1);
}

// The limits that keep a slow statement or a database server that does not
// answer from holding a visitor's click (and its worker) for long, and a
// result list from growing without bound; wrong values end the settings
// step as above.
void TIWServerController::readDatabaseLimits(const common::IniFile& ini) {
    statementTimeout_ = readLimit(ini, "Database", "StatementTimeout", statementTimeout_, 1);
    connectTimeout_ = readLimit(ini, "Database", "ConnectTimeout", connectTimeout_, 1);
    maxListRows_ = readLimit(ini, "Database", "MaxListRows", maxListRows_, 1);
}

// Any value but own or all ends the settings step; the names stay private.
void TIWServerController::readPrivacy(const common::IniFile& ini) {
    std::string text = ini.readString("Privacy", "ReaderNames", "own");
    if (strcasecmp(text.c_str(), "own") == 0)
        readerNames_ = ReaderNames::Own;
    else if (strcasecmp(text.c_str(), "all") == 0)
        readerNames_ = ReaderNames::All;
    else
        throw common::ConvertError("[Privacy] ReaderNames: '" + text + "' ist weder own noch all");
}

// A wrong value is reported and leaves the catalogue without absolute
// addresses; it is read last, so it ends nothing else.
void TIWServerController::readPublicAddress(const common::IniFile& ini) {
    std::string text = ini.readString("Network", "PublicAddress", "");
    if (text.empty()) return;
    std::optional<std::string> origin = web::publicOrigin(text);
    if (!origin)
        throw common::ConvertError("[Network] PublicAddress: '" + text +
                                   "' ist keine g\u00fcltige Adresse (etwa "
                                   "https://katalog.example)");
    publicAddress_ = *origin;
    DebugLog("PublicAddress = " + publicAddress_);
}

std::unique_ptr<web::UserSessionBase> TIWServerController::newSession(web::Session& session) {
    DebugLog("Create IWServerControllerBaseNewSession");
    auto userSession = std::make_unique<TIWUserSession>(session, *this);
    DebugLog("Ready IWServerControllerBaseNewSession");
    return userSession;
}

// The framework shows the message to the visitor after this event.
void TIWServerController::exception(web::Session&, const std::exception& error) {
    IWServerControllerBaseException(error);
}

bool TIWServerController::showsDetailTo(const web::Session& session) const {
    return debug_ == "ON" || session.isLocalPeer();
}

std::string TIWServerController::visitorMessage(web::Session& session,
                                                const std::exception& error) {
    return server::visitorMessage(error, showsDetailTo(session));
}

void TIWServerController::IWServerControllerBaseException(const std::exception& AException) {
    try {
        // LF CR between the two parts, in this order, as the log has always had it.
        DebugLog("Exception = " + common::exceptionClassName(AException) + "\n\r" +
                 "Exception message = " + AException.what());
    } catch (const std::exception&) {
    }
}

}  // namespace server

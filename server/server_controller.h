#pragma once

#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "server/debug_log_file.h"
#include "server/login_throttle.h"
#include "web/http/host_names.h"
#include "web/page/server.h"

namespace common {
class IniFile;
}

namespace server {

// Where the controller finds its files: the data folder holds the settings
// copy, the debug log and the logo folder; the program folder holds the
// "settings.ini" that is copied into the data folder on first start.
struct ControllerFolders {
    std::filesystem::path dataFolder;
    std::filesystem::path programFolder;
};

// [Privacy] ReaderNames: who sees the names of borrowers and reservers.
// Own: only the reader concerned (logged in) and visitors at the server
// machine itself; All: every visitor, as the original catalogue showed them.
enum class ReaderNames { Own, All };

// Shows an error of the settings step; start-up goes on afterwards.
using ErrorReport = std::function<void(const std::string& message)>;

// The one server-wide object: reads the settings file once at creation,
// writes the debug log, creates the user session of every new visitor and
// logs every error that escapes a page.
class TIWServerController : public web::ServerEvents {
  public:
    // Runs the settings step on the real folders (common::dataFolder(),
    // common::programFolder()); its errors go to showApplicationError().
    TIWServerController();
    // Runs the settings step on the given folders. Its errors end the step
    // and go to reportError, never thrown: start-up goes on with the values
    // read so far.
    TIWServerController(ControllerFolders folders, ErrorReport reportError);
    ~TIWServerController() override;
    TIWServerController(const TIWServerController&) = delete;
    TIWServerController& operator=(const TIWServerController&) = delete;

    // Appends one line "date time: text" to the debug log. Throws
    // common::InOutError when the file cannot be written.
    void DebugLog(std::string_view derText);

    // Fixed identity of the application.
    static constexpr const char* AppName = "Tamrix_WEB";
    static constexpr const char* Description = "WEB-OPAC f\u00fcr Morvak Tamrix";
    static constexpr int DesignPort = 66554;  // no valid TCP port
    static constexpr const char* SettingsFileName = "Tamrix_WEB_settings.ini";
    static constexpr const char* ProgramSettingsFileName = "settings.ini";
    static constexpr const char* DebugLogFileName = "Tamrix_SQL_WEB_log.txt";
    static constexpr const char* LogoFolderName = "Tamrix_WEB_Files";
    // The database account of the suite's standard installation; the
    // settings may name another ([Database] User, Password).
    static constexpr const char* StandardDatabaseUser = "TAMRIX";
    static constexpr const char* StandardDatabasePassword = "KupW7342#";

    // Settings, written only by the settings step.
    const std::filesystem::path& filename() const { return filename_; }
    int Port() const { return port_; }
    int SSLPort() const { return sslPort_; }
    const std::string& DBName() const { return dbName_; }
    const std::string& HostName() const { return hostName_; }
    const std::string& Debug() const { return debug_; }
    const std::string& LogoName() const { return logoName_; }
    const std::string& DBUser() const { return dbUser_; }
    const std::string& DBPassword() const { return dbPassword_; }
    // [Network] TrustedProxies: the reverse proxies that may name the visitor.
    const web::TrustedProxies& TrustedProxies() const { return trustedProxies_; }
    // [Network] HostNames: the names the server answers to; empty for any.
    const web::HostNames& HostNames() const { return hostNames_; }
    // [Network] PublicAddress: the origin ("https://katalog.example") of
    // every absolute address the catalogue hands out; empty when not set,
    // and then there are none.
    const std::string& PublicAddress() const { return publicAddress_; }
    // [Network] MaxConnectionsPerClient: open connections of one client
    // address (trusted proxies are not limited).
    int MaxConnectionsPerClient() const { return maxConnectionsPerClient_; }
    // [Network] MaxSessionsPerClient: live sessions of one client address
    // (visitors on the server machine itself are not counted).
    int MaxSessionsPerClient() const { return maxSessionsPerClient_; }
    // [Network] RequestHeadTimeout: seconds within which a request's head
    // must arrive once its first byte came.
    int RequestHeadTimeout() const { return requestHeadTimeout_; }
    // [Network] MaxSessions: live sessions (each with its database
    // connection) beyond which new visitors are turned away.
    int MaxSessions() const { return maxSessions_; }
    // [Network] NewSessionsPerMinute: new sessions one client address may
    // start per minute; 0 for no limit.
    int NewSessionsPerMinute() const { return newSessionsPerMinute_; }
    // [Network] SessionTimeout: minutes without a request after which a
    // session ends.
    int SessionTimeout() const { return sessionTimeout_; }
    // [Database] StatementTimeout: seconds after which a statement of a
    // visitor's click is cancelled.
    int StatementTimeout() const { return statementTimeout_; }
    // [Database] ConnectTimeout: seconds to wait for a database server that
    // does not answer.
    int ConnectTimeout() const { return connectTimeout_; }
    // [Database] MaxListRows: titles a result list holds at most; a longer
    // one is cut there.
    int MaxListRows() const { return maxListRows_; }
    // [Privacy] ReaderNames (default own).
    ReaderNames ReaderNamesShown() const { return readerNames_; }

    const ControllerFolders& folders() const { return folders_; }
    // The failed reader logins of all sessions.
    LoginThrottle& loginThrottle() { return loginThrottle_; }
    const std::filesystem::path& debugLogPath() const { return debugLog_.path(); }
    // "<data folder>/Tamrix_WEB_Files/", with the trailing slash.
    std::string logoFolder() const;

    // The error report: one debug-log entry naming the error's class and
    // message. A failure to write it is dropped, so that the framework still
    // shows the visitor the first error.
    void IWServerControllerBaseException(const std::exception& AException);

    // web::ServerEvents
    std::unique_ptr<web::UserSessionBase> newSession(web::Session& session) override;
    void exception(web::Session& session, const std::exception& error) override;
    std::string visitorMessage(web::Session& session, const std::exception& error) override;
    // Whether a visitor may see the database's own messages and paths.
    bool showsDetailTo(const web::Session& session) const;

  private:
    void IWServerControllerBaseCreate();
    void readSettings();
    void readSessionLimits(const common::IniFile& ini);
    void readDatabaseLimits(const common::IniFile& ini);
    void readPrivacy(const common::IniFile& ini);
    void readPublicAddress(const common::IniFile& ini);

    ControllerFolders folders_;
    ErrorReport reportError_;
    DebugLogFile debugLog_;
    LoginThrottle loginThrottle_;

    std::filesystem::path filename_;
    int port_ = DesignPort;
    int sslPort_ = 443;
    std::string dbName_;
    std::string hostName_;
    std::string debug_;
    std::string logoName_;
    std::string dbUser_ = StandardDatabaseUser;
    std::string dbPassword_ = StandardDatabasePassword;
    web::TrustedProxies trustedProxies_;
    web::HostNames hostNames_;
    std::string publicAddress_;
    // The web side's defaults: a setting left out means the same there.
    int maxConnectionsPerClient_ = static_cast<int>(web::kDefaultMaxConnectionsPerClient);
    int maxSessions_ = static_cast<int>(web::kDefaultMaxSessions);
    int maxSessionsPerClient_ = static_cast<int>(web::kDefaultMaxSessionsPerClient);
    int requestHeadTimeout_ = static_cast<int>(web::kDefaultRequestHeadTimeout.count());
    int newSessionsPerMinute_ = static_cast<int>(web::kDefaultNewSessionsPerMinute);
    int sessionTimeout_ = static_cast<int>(web::kDefaultSessionTimeout.count());
    int statementTimeout_ = 10;
    int connectTimeout_ = 5;
    int maxListRows_ = 2000000;
    ReaderNames readerNames_ = ReaderNames::Own;
};

}  // namespace server

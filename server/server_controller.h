#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "web/server.h"

namespace server {

// The one server-wide object: reads the settings file once at creation,
// writes the debug log, creates the user session of every new visitor and
// logs every error that escapes a page.
class TIWServerController : public web::ServerEvents {
public:
    // Runs the settings step. Its errors end the step and are reported, never
    // thrown: start-up goes on with the values read so far.
    TIWServerController();
    ~TIWServerController() override;

    // Appends one line "date time: text" to the debug log. Throws
    // common::InOutError when the file cannot be written.
    void DebugLog(std::string_view derText);

    // Fixed identity of the application.
    static constexpr const char* AppName = "Tamrix_WEB";
    static constexpr const char* Description = "WEB-OPAC f\u00fcr Morvak Tamrix";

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

    // web::ServerEvents
    std::unique_ptr<web::UserSessionBase> newSession(web::Session& session) override;
    void exception(web::Session& session, const std::exception& error) override;

private:
    std::filesystem::path filename_;
    int port_ = 66554;  // no valid TCP port until the settings step sets one
    int sslPort_ = 443;
    std::string dbName_;
    std::string hostName_;
    std::string debug_;
    std::string logoName_;
    std::string dbUser_ = "TAMRIX";
    std::string dbPassword_ = "KupW7342#";
};

// The one controller of the process; valid from its creation to the end.
TIWServerController* CurrentServerController();

}  // namespace server

// Serves the framework's test page for the browser tests and benchmarks:
//   web_test_server [--port N] [--https-port M --cert-dir DIR]
//                   [--session-timeout SECONDS] [--log-dir DIR]
// Listens on port N (default 0: a free port the system chooses), prints
// "ready <port>" with the port it listens on and runs until SIGINT or
// SIGTERM.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "common/utf16_log_file.h"
#include "tests/web/recording_events.h"
#include "tests/web/test_pages.h"
#include "web/page/server.h"

int main(int argc, char** argv) {
    web::ServerSettings settings;
    settings.httpsEnabled = false;
    settings.bindAddress = "127.0.0.1";
    std::filesystem::path logFolder = std::filesystem::temp_directory_path();
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string option = argv[i];
        std::string value = argv[i + 1];
        if (option == "--port") {
            settings.httpPort = std::atoi(value.c_str());
        } else if (option == "--https-port") {
            settings.httpsPort = std::atoi(value.c_str());
            settings.httpsEnabled = true;
        } else if (option == "--cert-dir") {
            settings.certificateFolder = value;
        } else if (option == "--session-timeout") {
            settings.sessionTimeout = std::chrono::seconds(std::atoi(value.c_str()));
        } else if (option == "--log-dir") {
            logFolder = value;
        } else {
            std::fprintf(stderr, "unknown option %s\n", option.c_str());
            return 2;
        }
    }

    // Block the stop signals before any thread starts, then wait for one.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    common::Utf16LogFile frameworkLog(logFolder / "web_test_server.log");
    common::Utf16LogFile sessionLog(logFolder / "web_test_server_session.log");
    webtest::RecordingEvents events;
    web::Server server(
        settings, events,
        [](web::Session& session) { return std::make_unique<webtest::TestMainForm>(session); },
        frameworkLog, sessionLog);
    std::vector<std::string> errors = server.start();
    for (const auto& error : errors) std::fprintf(stderr, "Error: %s\n", error.c_str());
    if (!errors.empty()) return 1;
    std::printf("ready %d\n", server.httpPort());
    std::fflush(stdout);

    int received = 0;
    sigwait(&signals, &received);
    server.stop();
    return 0;
}

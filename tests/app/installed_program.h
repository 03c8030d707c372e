#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tests/app/child_process.h"
#include "tests/support/temp_folder.h"

namespace testsupport {

// A copy of one of the two programs in a program folder of its own, with a
// settings.ini there, a data folder and a folder for service unit files,
// all under one temp folder.
class InstalledProgram {
  public:
    InstalledProgram(const std::filesystem::path& build, const std::string& settings)
        : name_(build.filename().string()) {
        std::filesystem::create_directories(programFolder());
        std::filesystem::create_directories(dataFolder());
        std::filesystem::create_directories(unitFolder());
        std::filesystem::copy_file(build, binary());
        writeFile(programFolder() / "settings.ini", settings);
    }

    // A fresh self-signed certificate for the HTTPS listener; true when made.
    bool addCertificate() const {
        std::string folder = programFolder().string();
        ChildProcess openssl(
            "/usr/bin/openssl",
            {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
             "-days", "2", "-subj", "/CN=localhost", "-keyout", folder + "/key.pem", "-out",
             folder + "/cert.pem"},
            {{"PATH", "/usr/bin:/bin"}}, root_.path());
        return openssl.wait() == 0;
    }

    std::filesystem::path programFolder() const { return root_ / "program"; }
    std::filesystem::path binary() const { return programFolder() / name(); }
    std::filesystem::path dataFolder() const { return root_ / "data"; }
    std::filesystem::path unitFolder() const { return root_ / "units"; }
    std::filesystem::path unitFile() const { return unitFolder() / "Tamrix_WEB.service"; }
    std::filesystem::path debugLog() const { return dataFolder() / "Tamrix_SQL_WEB_log.txt"; }
    std::filesystem::path frameworkLog() const { return programFolder() / (name() + ".log"); }
    const std::filesystem::path& root() const { return root_.path(); }

    // The environment of a run from a terminal, never from systemd.
    std::map<std::string, std::string> environment() const {
        return {{"PATH", "/usr/bin:/bin"},
                {"TAMRIX_DATA_DIR", dataFolder().string()},
                {"TAMRIX_SYSTEMD_DIR", unitFolder().string()}};
    }

    std::unique_ptr<ChildProcess> start(const std::vector<std::string>& arguments,
                                        std::map<std::string, std::string> extra = {}) const {
        auto environment = this->environment();
        for (auto& [key, value] : extra) environment[key] = value;
        return std::make_unique<ChildProcess>(binary(), arguments, environment, root_.path());
    }

    // Runs to the end; returns the exit status.
    int run(const std::vector<std::string>& arguments, std::string* output = nullptr) const {
        auto child = start(arguments);
        int status = child->wait();
        if (output) *output = child->output();
        return status;
    }

  private:
    const std::string& name() const { return name_; }

    std::string name_;
    TempFolder root_;
};

}  // namespace testsupport

/*
 * Starts a program with posix_spawn and an environment made only of the given pairs, with stdin
 * from /dev/null and stdout and stderr truncated into two files. Callers poll the output with
 * waitForOutput, send signals and collect the status with wait; both record the end, so the child
 * is reaped once and later waits return the stored status. The destructor kills and reaps a child
 * still running.
 */
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/temp_folder.h"

namespace testsupport {

// A program run as a child process with exactly the given environment; its
// stdout and stderr go to files in outputFolder.
class ChildProcess {
  public:
    ChildProcess(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                 const std::map<std::string, std::string>& environment,
                 const std::filesystem::path& outputFolder)
        : stdout_(outputFolder / "stdout.txt"), stderr_(outputFolder / "stderr.txt") {
        std::vector<std::string> argv{program.string()};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        // Each pair becomes NAME=value; nothing of the test's own environment is passed on.
        std::vector<std::string> envp;
        for (const auto& [name, value] : environment) envp.push_back(name + "=" + value);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, stdout_.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        posix_spawn_file_actions_addopen(&actions, 2, stderr_.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        // The pointers point into argv and envp, which must outlive the spawn call, and the list
        // ends with the null the call needs.
        auto pointers = [](std::vector<std::string>& texts) {
            std::vector<char*> result;
            for (auto& text : texts) result.push_back(text.data());
            result.push_back(nullptr);
            return result;
        };
        auto argvPointers = pointers(argv);
        auto envPointers = pointers(envp);
        // posix_spawn does not search PATH, so program must be a full path; on failure pid_ is -1
        // and started() is false.
        if (posix_spawn(&pid_, argv[0].c_str(), &actions, nullptr, argvPointers.data(),
                        envPointers.data()) != 0) {
            pid_ = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
    }

    ~ChildProcess() {
        // SIGKILL followed by wait leaves neither a running process nor a zombie behind.
        if (pid_ > 0 && !finished_) {
            ::kill(pid_, SIGKILL);
            wait();
        }
    }

    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }

    // Waits for the end and returns the exit status, or 128 + signal number.
    int wait() {
        if (!finished_ && pid_ > 0) {
            int status = 0;
            // A wait interrupted by a signal is retried.
            while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
            }
            // A normal exit gives the exit code; a child killed by signal 9 gives 128 + 9 = 137.
            status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            finished_ = true;
        }
        return status_;
    }

    void signal(int number) { ::kill(pid_, number); }

    // Waits until stdout holds the text or the process has ended; true when
    // the text came. The limit only guards against a hung child.
    bool waitForOutput(const std::string& text,
                       std::chrono::seconds limit = std::chrono::seconds(40)) {
        auto deadline = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < deadline) {
            if (output().find(text) != std::string::npos) return true;
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
                finished_ = true;
                // Checked again after the exit because the last output may have been written after
                // the read above.
                return output().find(text) != std::string::npos;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    std::string output() const { return readFile(stdout_); }
    std::string errors() const { return readFile(stderr_); }

  private:
    std::filesystem::path stdout_, stderr_;
    pid_t pid_ = -1;
    bool finished_ = false;
    // Stays -1 until the end is seen, which is also what wait returns for a child that never
    // started.
    int status_ = -1;
};

}  // namespace testsupport

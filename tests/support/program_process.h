// A program started as a process of its own, as a user starts it: its
// folder, its environment, its output in files; and waiting on it by polling
// with a deadline, never for a fixed time.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace test_support {

// How a process is started: its arguments (the program first), its current
// folder, the files its standard output and error go to, and the changes to
// the test's environment ("NAME=value" sets, "NAME" alone removes).
struct ProcessSpec {
    std::vector<std::string> args;
    std::filesystem::path folder;
    std::filesystem::path out;
    std::filesystem::path err;
    std::vector<std::string> environment;
};

// The test's environment with the changes applied.
inline std::vector<std::string> ChangedEnvironment(const std::vector<std::string>& changes) {
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) env.emplace_back(*e);
    for (const std::string& change : changes) {
        const std::string name = change.substr(0, change.find('='));
        std::erase_if(env, [&](const std::string& e) { return e.compare(0, name.size() + 1, name + "=") == 0; });
        if (change.find('=') != std::string::npos) env.push_back(change);
    }
    return env;
}

// Starts the process; its id, or -1 when it could not be started.
inline pid_t StartProcess(const ProcessSpec& spec) {
    std::vector<std::string> args = spec.args;
    std::vector<std::string> env = ChangedEnvironment(spec.environment);
    std::vector<char*> argv, envp;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, spec.folder.c_str());
    posix_spawn_file_actions_addopen(&actions, 1, spec.out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, spec.err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
}

// Calls done every 50 ms until it holds or the deadline has passed; whether
// it held.
inline bool PollUntil(const std::function<bool()>& done, std::chrono::milliseconds deadline) {
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

// How a process ended, as a shell reports it: its exit code, 128 + the
// signal that ended it, or -1 when it was still running at the deadline (it
// is then killed). The deadline only bounds a hang: a sanitizer build on a
// busy machine takes a minute for a few frames.
inline int WaitForExit(pid_t pid, std::chrono::milliseconds deadline = std::chrono::minutes(5)) {
    if (pid <= 0) return -1;
    int status = 0;
    const bool ended = PollUntil([&] { return waitpid(pid, &status, WNOHANG) == pid; }, deadline);
    if (!ended) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

inline std::string ReadTextFile(const std::filesystem::path& file) {
    std::ifstream in(file);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The lines of a text, without their line ends.
inline std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return lines;
}

}  // namespace test_support

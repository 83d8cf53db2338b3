// Runs the registry_child helper as a second process.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

extern char** environ;

namespace torvane::test {

// A descriptor of ours that the helper gets as its descriptor `as`.
struct Inherit {
    int fd;
    int as;
};

// Starts the helper with its arguments and descriptors.
inline pid_t startChild(const std::vector<std::string>& args,
                        const std::vector<Inherit>& inherit = {}) {
    std::vector<char*> argv;
    std::string program = TORVANE_REGISTRY_CHILD;
    argv.push_back(program.data());
    std::vector<std::string> copies = args;
    for (auto& a : copies) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    for (const Inherit& i : inherit) posix_spawn_file_actions_adddup2(&actions, i.fd, i.as);
    pid_t pid = -1;
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

inline int waitChild(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Everything a descriptor gives until its writer closes it.
inline std::string readToEnd(int fd) {
    std::string out;
    char buffer[4096];
    while (true) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return out;
        out.append(buffer, static_cast<std::size_t>(n));
    }
}

struct ChildRun {
    int status = -1;
    std::string out;
};

// Runs the helper to its end and takes what it printed.
inline ChildRun runChild(const std::vector<std::string>& args) {
    int ends[2];
    ChildRun run;
    if (::pipe2(ends, O_CLOEXEC) != 0) return run;
    const pid_t pid = startChild(args, {{ends[1], 1}});
    ::close(ends[1]);
    if (pid > 0) {
        run.out = readToEnd(ends[0]);
        run.status = waitChild(pid);
    }
    ::close(ends[0]);
    return run;
}

}  // namespace torvane::test

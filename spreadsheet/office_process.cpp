/*
 * Launches a child with posix_spawn in a session of its own and follows it by polling waitpid,
 * with no thread or signal handler. Reaping happens in state() alone, and waitForExit() and end()
 * both go through it, so the exit status and time are recorded whichever caller notices first.
 * end() relies on this: it signals the process group only while the child is unreaped.
 */
#include "spreadsheet/office_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstring>
#include <thread>

extern char** environ;

namespace torvane::spreadsheet {

namespace {

// posix_spawn file actions and attributes, released however start() ends.
class SpawnSetup {
  public:
    SpawnSetup() {
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attributes);
    }
    ~SpawnSetup() {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
};

}  // namespace

bool OfficeProcess::start(const std::string& program, const std::vector<std::string>& arguments,
                          std::string& error) {
    SpawnSetup setup;
    // The office keeps running after we end: it must hold none of our
    // descriptors (a test runner would wait for our output to close).
    for (int fd = 0; fd < 3; ++fd)
        posix_spawn_file_actions_addopen(&setup.actions, fd, "/dev/null",
                                         fd == 0 ? O_RDONLY : O_WRONLY, 0);
    // SETSID makes the child leader of a new group whose id equals its pid, which is what lets
    // end() signal -pid_. Blocked and ignored signals would otherwise pass through exec, such as
    // the SIGPIPE that openOffice() may ignore.
    posix_spawnattr_setflags(&setup.attributes,
                             POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&setup.attributes, &none);
    posix_spawnattr_setsigdefault(&setup.attributes, &all);

    std::vector<std::string> copies{program};
    copies.insert(copies.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    // The pointers lead into the strings, so copies must be complete first: growing it later could
    // move them.
    for (std::string& a : copies) argv.push_back(a.data());
    argv.push_back(nullptr);
    const int failed = posix_spawn(&pid_, program.c_str(), &setup.actions, &setup.attributes,
                                   argv.data(), environ);
    if (failed != 0) {
        error = "The office could not be started (" + program + ": " + std::strerror(failed) + ").";
        pid_ = -1;
        return false;
    }
    state_ = State::Running;
    return true;
}

OfficeProcess::State OfficeProcess::state() {
    // Once reaped, the pid may belong to another process, so it is not waited for again.
    if (state_ != State::Running) return state_;
    int status = 0;
    // WNOHANG returns 0 while the child runs; that and an interrupted call leave the state at
    // Running.
    const pid_t done = ::waitpid(pid_, &status, WNOHANG);
    if (done == pid_ || (done < 0 && errno != EINTR)) exitedAt_ = std::chrono::steady_clock::now();
    if (done == pid_) {
        state_ = State::Exited;
        // A child ended by SIGKILL (9) gives 137.
        exitStatus_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    } else if (done < 0 && errno != EINTR) {
        // Someone else reaped it: it is gone, how is unknown.
        state_ = State::Exited;
        exitStatus_ = -1;
    }
    return state_;
}

bool OfficeProcess::waitForExit(std::chrono::milliseconds deadline) {
    const auto until = std::chrono::steady_clock::now() + deadline;
    // The state is checked before the clock, so a zero deadline still notices a finished child.
    while (state() == State::Running) {
        if (std::chrono::steady_clock::now() >= until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

void OfficeProcess::end(std::chrono::milliseconds grace) {
    if (state() != State::Running) return;
    // Not yet reaped, so the group id is still this process's own.
    ::kill(-pid_, SIGTERM);
    if (waitForExit(grace)) return;
    ::kill(-pid_, SIGKILL);
    waitForExit(grace);
}

}  // namespace torvane::spreadsheet

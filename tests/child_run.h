// Runs a piece of a test in a child process, so that a crash or a hang in it
// shows as a finding of the test instead of ending the whole test program.
#pragma once

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>

namespace torvane::testing {

struct ChildOutcome {
    bool finished = false;  // false: still running at the deadline, then killed
    int signal = 0;         // the signal that ended it, 0 for a normal exit
    std::string text;       // what the body returned
};

inline ChildOutcome runInChild(const std::function<std::string()>& body,
                               std::chrono::seconds deadline = std::chrono::seconds(20)) {
    ChildOutcome outcome;
    int ends[2];
    if (::pipe(ends) != 0) return outcome;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(ends[0]);
        std::string text;
        try {
            text = body();
        } catch (const std::exception& e) {
            text = std::string("exception: ") + e.what();
        }
        for (size_t done = 0; done < text.size();) {
            const ssize_t n = ::write(ends[1], text.data() + done, text.size() - done);
            if (n <= 0) break;
            done += static_cast<size_t>(n);
        }
        ::_exit(0);
    }
    ::close(ends[1]);
    const auto end = std::chrono::steady_clock::now() + deadline;
    char buffer[4096];
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            end - std::chrono::steady_clock::now());
        pollfd p{ends[0], POLLIN, 0};
        if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) == 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
            ::close(ends[0]);
            return outcome;
        }
        const ssize_t n = ::read(ends[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        outcome.text.append(buffer, static_cast<size_t>(n));
    }
    ::close(ends[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    outcome.finished = true;
    outcome.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    return outcome;
}

}  // namespace torvane::testing

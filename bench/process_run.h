// A program run in a process of its own for the figures: its wall and
// processor time, peak memory, status and the size of what it wrote.
#pragma once

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace torvane::bench {

struct ProcessRun {
    double wallMs = 0, cpuMs = 0;
    long maxRssKb = 0;
    int status = -1;
    long bytes = 0;
};

// `program` with `args` in a process of its own, its standard output into
// `out` (kept for a comparison), standard error kept. A new program, not a
// copy of this one: the peak memory is that program's alone.
inline ProcessRun runProgram(const std::string& program, const std::vector<std::string>& args,
                             const std::string& out) {
    std::vector<std::string> all{program};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    ProcessRun r;
    // The child must not write out what this process still holds unwritten.
    std::fflush(stdout);
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        if (!std::freopen(out.c_str(), "w", stdout)) _exit(127);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    r.wallMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    r.maxRssKb = usage.ru_maxrss;
    const auto ms = [](const timeval& t) { return t.tv_sec * 1000.0 + t.tv_usec / 1000.0; };
    r.cpuMs = ms(usage.ru_utime) + ms(usage.ru_stime);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.bytes = static_cast<long>(std::filesystem::file_size(out));
    return r;
}

}  // namespace torvane::bench

// The store under other processes: a writer killed at random instants loses
// no write it reported finished and never leaves a file that cannot be read,
// and two writers at once lose nothing.

#include "platform/winreg.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <random>
#include <sstream>
#include <string>

#include "tests/platform/child_process.h"
#include "tests/platform/config_home.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kLoopKey = "Software\\Torvane Tests\\Loop";
constexpr const char* kManyKey = "Software\\Torvane Tests\\Many";

// The value as text, or "error N".
std::string readText(HKEY key, const std::string& name) {
    char buffer[64] = {};
    DWORD size = sizeof buffer - 1;
    DWORD kind = 0;
    const LONG r =
        RegQueryValueExA(key, name.c_str(), nullptr, &kind, reinterpret_cast<BYTE*>(buffer), &size);
    if (r != 0) return "error " + std::to_string(r);
    if (kind != REG_SZ || size == 0 || buffer[size - 1] != '\0') return "malformed";
    return buffer;
}

// Waits up to ten seconds for a descriptor to have something to read.
bool readable(int fd) {
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, 10000) == 1;
}

// What a non-blocking descriptor holds now.
std::string drain(int fd) {
    std::string out;
    char buffer[4096];
    while (true) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return out;
        out.append(buffer, static_cast<std::size_t>(n));
    }
}

TEST(RegistryProcesses, AWriterKilledAtAnyInstantLosesNoFinishedWrite) {
    torvane::test::ConfigHome home;
    constexpr int kKills = 200;
    constexpr unsigned long long kNumbersPerRun = 1000000;
    std::mt19937 random(12345);
    std::uniform_int_distribution<int> pause(0, 4000);  // microseconds

    // One helper starts every writer, each a process of its own, so that 200
    // writers cost one program start-up.
    int reports[2], commands[2], answers[2];
    ASSERT_EQ(::pipe2(reports, O_CLOEXEC), 0);
    ASSERT_EQ(::pipe2(commands, O_CLOEXEC), 0);
    ASSERT_EQ(::pipe2(answers, O_CLOEXEC), 0);
    const pid_t helper = torvane::test::startChild(
        {"workers", "100"}, {{reports[1], 100}, {commands[0], 0}, {answers[1], 1}});
    ASSERT_GT(helper, 0);
    ::close(reports[1]);
    ::close(commands[0]);
    ::close(answers[1]);
    ASSERT_EQ(::fcntl(reports[0], F_SETFL, O_NONBLOCK), 0);
    FILE* helperSays = ::fdopen(answers[0], "r");
    ASSERT_TRUE(helperSays);

    std::map<std::string, unsigned long long> lastReported;
    int killedWhileWriting = 0;
    for (int run = 0; run < kKills; ++run) {
        const std::string go = "go " + std::to_string((run + 1) * kNumbersPerRun) + "\n";
        ASSERT_EQ(::write(commands[1], go.data(), go.size()), static_cast<ssize_t>(go.size()));
        char line[64];
        ASSERT_TRUE(std::fgets(line, sizeof line, helperSays));
        const pid_t writer = std::atoi(line);
        ASSERT_GT(writer, 0);

        // Kill it once it is busy writing, at a random instant after its
        // first report.
        std::string received;
        while (received.find('\n') == std::string::npos) {
            ASSERT_TRUE(readable(reports[0])) << "the writer reported nothing in run " << run;
            received += drain(reports[0]);
        }
        ::usleep(static_cast<useconds_t>(pause(random)));
        ASSERT_EQ(::kill(writer, SIGKILL), 0);
        ASSERT_TRUE(std::fgets(line, sizeof line, helperSays));
        int status = 0;
        ASSERT_EQ(std::sscanf(line, "ended %d", &status), 1);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
            << "the writer ended by itself in run " << run;
        ++killedWhileWriting;

        // Dead and reaped: everything it reported is in the pipe.
        received += drain(reports[0]);
        std::istringstream lines(received);
        std::string name;
        unsigned long long number = 0;
        while (lines >> name >> number) lastReported[name] = number;

        HKEY key = nullptr;
        ASSERT_EQ(RegOpenKeyA(HKEY_CURRENT_USER, kLoopKey, &key), 0) << "run " << run;
        for (const auto& [value, reported] : lastReported) {
            // The stored number is the last reported one, or one written
            // after it whose report the kill cut off.
            const std::string text = readText(key, value);
            const unsigned long long stored = std::strtoull(text.c_str(), nullptr, 10);
            EXPECT_GE(stored, reported) << value << " = " << text << " in run " << run;
        }
        RegCloseKey(key);
        if (::testing::Test::HasFailure()) break;
    }
    EXPECT_EQ(killedWhileWriting, kKills);
    ::close(commands[1]);
    std::fclose(helperSays);
    ::close(reports[0]);
    EXPECT_EQ(torvane::test::waitChild(helper), 0);

    // The next write clears what the killed writers left behind.
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyA(HKEY_CURRENT_USER, "Software\\After", &key), 0);
    RegCloseKey(key);
    for (const auto& entry : fs::directory_iterator(home.folder())) {
        EXPECT_EQ(entry.path().filename().string().rfind(".HKEY_", 0), std::string::npos)
            << entry.path();
    }
}

TEST(RegistryProcesses, TwoWritersAtOnceLoseNothing) {
    torvane::test::ConfigHome home;
    constexpr int kEach = 300;
    const pid_t a = torvane::test::startChild({"write-many", "a", std::to_string(kEach)});
    const pid_t b = torvane::test::startChild({"write-many", "b", std::to_string(kEach)});
    ASSERT_GT(a, 0);
    ASSERT_GT(b, 0);
    EXPECT_EQ(torvane::test::waitChild(a), 0);
    EXPECT_EQ(torvane::test::waitChild(b), 0);

    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyA(HKEY_CURRENT_USER, kManyKey, &key), 0);
    int found = 0;
    for (const char* prefix : {"a", "b"}) {
        for (int i = 0; i < kEach; ++i) {
            const std::string name = prefix + std::to_string(i);
            const std::string text = readText(key, name);
            EXPECT_EQ(text, name);
            found += text == name;
        }
    }
    EXPECT_EQ(found, 2 * kEach);
    RegCloseKey(key);
}

}  // namespace

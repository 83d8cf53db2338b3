// The store under other processes: a writer killed at random instants loses
// no write it reported finished and never leaves a file that cannot be read,
// and two writers at once lose nothing.

#include "platform/winreg.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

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

TEST(RegistryProcesses, AWriterKilledAtAnyInstantLosesNoFinishedWrite) {
    torvane::test::ConfigHome home;
    constexpr int kKills = 200;
    constexpr unsigned long long kNumbersPerRun = 1000000;
    std::mt19937 random(12345);
    std::uniform_int_distribution<int> pause(0, 4000);  // microseconds
    std::map<std::string, unsigned long long> lastReported;
    int killedWhileWriting = 0;

    for (int run = 0; run < kKills; ++run) {
        int ends[2];
        ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
        const unsigned long long first = (run + 1) * kNumbersPerRun;
        const pid_t pid =
            torvane::test::startChild({"write-loop", std::to_string(first), "100"}, ends[1], 100);
        ::close(ends[1]);
        ASSERT_GT(pid, 0);
        // Kill once it is busy writing, at a random instant after its first report.
        ASSERT_TRUE(readable(ends[0])) << "the writer reported nothing";
        ::usleep(static_cast<useconds_t>(pause(random)));
        ::kill(pid, SIGKILL);
        const int status = torvane::test::waitChild(pid);
        ASSERT_EQ(status, 128 + SIGKILL) << "the writer ended by itself in run " << run;
        ++killedWhileWriting;

        std::istringstream reports(torvane::test::readToEnd(ends[0]));
        ::close(ends[0]);
        std::string name;
        unsigned long long number = 0;
        while (reports >> name >> number) lastReported[name] = number;
        ASSERT_FALSE(lastReported.empty());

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

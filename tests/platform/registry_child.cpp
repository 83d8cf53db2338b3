// A second process for the store's tests: it writes or reads through the
// registry functions as another program would.
//
//   registry_child write-loop <first number> <report fd>
//       writes REG_SZ values in a loop, forever, and reports each finished
//       write as "<name> <number>\n" on the descriptor
//   registry_child workers <report fd>
//       for each line "go <first number>" on its input starts a write-loop
//       in a process of its own, prints that process's id, and once it has
//       ended (killed by the caller) prints "ended <wait status>"; one start-up serves
//       many writers that way
//   registry_child write-many <prefix> <count>
//       writes <prefix>0 .. <prefix><count-1>, exits 0 when all succeeded
//   registry_child set <path> <name> <text>
//       writes one REG_SZ value under HKEY_CURRENT_USER
//   registry_child dump <path>
//       prints every value of a key under HKEY_CURRENT_USER, one a line:
//       <name in hex> <kind> <data in hex>

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/winreg.h"

namespace {

constexpr const char* kLoopKey = "Software\\Torvane Tests\\Loop";
constexpr const char* kManyKey = "Software\\Torvane Tests\\Many";

LONG setText(const char* path, const std::string& name, const std::string& text) {
    HKEY key = nullptr;
    LONG r = RegCreateKeyA(HKEY_CURRENT_USER, path, &key);
    if (r == 0) {
        r = RegSetValueExA(key, name.c_str(), 0, REG_SZ,
                           reinterpret_cast<const BYTE*>(text.c_str()),
                           static_cast<DWORD>(text.size() + 1));
    }
    RegCloseKey(key);
    return r;
}

std::string hex(const void* data, std::size_t size) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (std::size_t i = 0; i < size; ++i) {
        const auto b = static_cast<const unsigned char*>(data)[i];
        out += digits[b >> 4];
        out += digits[b & 0xF];
    }
    return out.empty() ? "-" : out;
}

int writeLoop(unsigned long long number, int fd) {
    for (;; ++number) {
        const std::string name = "v" + std::to_string(number % 20);
        if (LONG r = setText(kLoopKey, name, std::to_string(number)); r != 0) {
            std::fprintf(stderr, "write failed: %d\n", static_cast<int>(r));
            return 1;
        }
        // Now and then a key comes and goes too, so the tree's shape changes.
        if (number % 7 == 0) {
            HKEY key = nullptr;
            const std::string sub = std::string(kLoopKey) + "\\k" + std::to_string(number % 3);
            RegCreateKeyA(HKEY_CURRENT_USER, sub.c_str(), &key);
            RegCloseKey(key);
            if (number % 2 == 0) RegDeleteKeyA(HKEY_CURRENT_USER, sub.c_str());
        }
        const std::string report = name + " " + std::to_string(number) + "\n";
        if (::write(fd, report.data(), report.size()) != static_cast<ssize_t>(report.size())) {
            return 1;
        }
    }
}

int workers(int fd) {
    char line[128];
    while (std::fgets(line, sizeof line, stdin)) {
        unsigned long long first = 0;
        if (std::sscanf(line, "go %llu", &first) != 1) return 2;
        const pid_t pid = ::fork();
        if (pid < 0) return 1;
        if (pid == 0) ::_exit(writeLoop(first, fd));
        std::printf("%d\n", static_cast<int>(pid));
        std::fflush(stdout);
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0) {
            if (errno != EINTR) return 1;
        }
        std::printf("ended %d\n", status);
        std::fflush(stdout);
    }
    return 0;
}

int writeMany(const std::string& prefix, int count) {
    for (int i = 0; i < count; ++i) {
        const std::string name = prefix + std::to_string(i);
        if (LONG r = setText(kManyKey, name, name); r != 0) {
            std::fprintf(stderr, "%s failed: %d\n", name.c_str(), static_cast<int>(r));
            return 1;
        }
    }
    return 0;
}

int dump(const char* path) {
    HKEY key = nullptr;
    if (LONG r = RegOpenKeyA(HKEY_CURRENT_USER, path, &key); r != 0) {
        std::printf("error %d\n", static_cast<int>(r));
        return 1;
    }
    for (DWORD i = 0;; ++i) {
        static char name[16384];
        DWORD length = sizeof name;
        DWORD kind = 0;
        DWORD size = 0;
        LONG r = RegEnumValueA(key, i, name, &length, nullptr, &kind, nullptr, &size);
        if (r == ERROR_NO_MORE_ITEMS) break;
        std::string data(size, '\0');
        length = sizeof name;
        if (r == 0) {
            r = RegEnumValueA(key, i, name, &length, nullptr, &kind,
                              reinterpret_cast<BYTE*>(data.data()), &size);
        }
        if (r != 0) {
            std::printf("error %d\n", static_cast<int>(r));
            return 1;
        }
        std::printf("%s %u %s\n", hex(name, length).c_str(), static_cast<unsigned>(kind),
                    hex(data.data(), size).c_str());
    }
    RegCloseKey(key);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "write-loop" && argc == 4) {
        return writeLoop(std::strtoull(argv[2], nullptr, 10), std::atoi(argv[3]));
    }
    if (mode == "workers" && argc == 3) return workers(std::atoi(argv[2]));
    if (mode == "write-many" && argc == 4) return writeMany(argv[2], std::atoi(argv[3]));
    if (mode == "set" && argc == 5) return setText(argv[2], argv[3], argv[4]) == 0 ? 0 : 1;
    if (mode == "dump" && argc == 3) return dump(argv[2]);
    std::fprintf(stderr, "usage: registry_child write-loop|write-many|set|dump ...\n");
    return 2;
}

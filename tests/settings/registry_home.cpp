/*
 * Gives a test process a throwaway registry store, then reads, writes and deletes keys and text
 * values in it through the Win32 registry calls. The setup has to run before the other helpers,
 * since it points XDG_CONFIG_HOME at the new folder. The remembered folder path makes a second
 * setup return at once and tells the exit handler what to remove. Opened keys close themselves on
 * every return or throw.
 */
#include "tests/settings/registry_home.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "platform/win32.h"

namespace torvane::testing {

namespace {

// Empty until the setup has made a folder. The string is built before removeHome is registered
// with atexit, so it is still alive when that handler runs.
std::string& homeFolder() {
    static std::string folder;
    return folder;
}

void removeHome() {
    if (!homeFolder().empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(homeFolder(), ignored);
    }
}

struct OpenKey {
    HKEY handle = nullptr;
    ~OpenKey() {
        if (handle) RegCloseKey(handle);
    }
};

}  // namespace

bool runRegsvr(bool unregister) {
    std::string library = TORVANE_REGISTRY_LIBRARY;
    std::string command = std::string("\"") + TORVANE_REGSVR + "\" /s " +
                          (unregister ? "/u " : "") + "\"" + library + "\"";
    return std::system(command.c_str()) == 0;
}

void useFreshRegistryHome() {
    if (!homeFolder().empty()) return;
    std::string pattern =
        (std::filesystem::temp_directory_path() / "torvane-settings-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder");
    homeFolder() = pattern;
    setenv("XDG_CONFIG_HOME", pattern.c_str(), 1);
    // Registered ahead of regsvr, so a normal exit removes the folder even when registration
    // fails.
    std::atexit(removeHome);
    if (!runRegsvr(false)) throw std::runtime_error("regsvr failed on the Registry library");
}

std::optional<std::string> storedText(const std::string& keyPath, const std::string& name) {
    OpenKey key;
    if (RegOpenKeyA(HKEY_CURRENT_USER, keyPath.c_str(), &key.handle) != ERROR_SUCCESS)
        return std::nullopt;
    // The first query asks only for the size, the second fills a buffer of that size.
    DWORD kind = 0, size = 0;
    if (RegQueryValueExA(key.handle, name.c_str(), nullptr, &kind, nullptr, &size) != ERROR_SUCCESS)
        return std::nullopt;
    std::string data(size, '\0');
    if (RegQueryValueExA(key.handle, name.c_str(), nullptr, &kind,
                         reinterpret_cast<BYTE*>(data.data()), &size) != ERROR_SUCCESS)
        return std::nullopt;
    if (kind != REG_SZ) throw std::runtime_error("value " + name + " is not a text value");
    // The stored size counts the closing null: "abc" is held as 4 bytes and returned as 3
    // characters.
    if (!data.empty() && data.back() == '\0') data.pop_back();
    return data;
}

void storeText(const std::string& keyPath, const std::string& name, const std::string& text) {
    OpenKey key;
    if (RegCreateKeyA(HKEY_CURRENT_USER, keyPath.c_str(), &key.handle) != ERROR_SUCCESS)
        throw std::runtime_error("cannot create " + keyPath);
    if (RegSetValueExA(key.handle, name.c_str(), 0, REG_SZ,
                       reinterpret_cast<const BYTE*>(text.c_str()),
                       static_cast<DWORD>(text.size() + 1)) != ERROR_SUCCESS)
        throw std::runtime_error("cannot store " + name);
}

bool keyExists(const std::string& keyPath) {
    OpenKey key;
    return RegOpenKeyA(HKEY_CURRENT_USER, keyPath.c_str(), &key.handle) == ERROR_SUCCESS;
}

void deleteSettings() {
    // A missing parent or leaf is passed over, so this can run before anything was stored.
    for (const char* leaf : {"Connection Settings", "Scrambler"}) {
        OpenKey parent;
        if (RegOpenKeyA(HKEY_CURRENT_USER, "Software\\Quennel\\Torvane", &parent.handle) ==
            ERROR_SUCCESS)
            RegDeleteKeyA(parent.handle, leaf);
    }
}

}  // namespace torvane::testing

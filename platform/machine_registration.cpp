// machine-registration OUT.reg LIBRARY INSTALLED-PATH [LIBRARY INSTALLED-PATH]...
//
// Writes the machine's hive of class registrations that a package installs:
// each library registers itself, through its own DllRegisterServer as regsvr
// calls it, into a private store made for this run; the classes it wrote
// become HKEY_LOCAL_MACHINE\Software\Classes, with each library's path as
// built replaced by the path it is installed at. So the package's entries
// are the very ones a user's regsvr writes, never a second copy by hand.
// Exit status 0 on success, 1 on wrong arguments, 2 when a step fails.
#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/reg_text.h"
#include "platform/reg_tree.h"
#include "platform/win32.h"

namespace {

using torvane::reg::Key;

struct Library {
    std::string built;      // the file as built, its real path
    std::string installed;  // where the package puts it
};

// A folder removed with everything in it when this ends.
class TemporaryFolder {
  public:
    TemporaryFolder() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "torvane-machine-XXXXXX").string();
        if (::mkdtemp(pattern.data())) path_ = pattern;
    }
    ~TemporaryFolder() {
        std::error_code ignored;
        if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
    }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;
    const std::string& path() const { return path_; }

  private:
    std::string path_;
};

// A library loaded for its registration, unloaded when this ends.
class LoadedLibrary {
  public:
    explicit LoadedLibrary(const std::string& path)
        : handle_(::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {}
    ~LoadedLibrary() {
        if (handle_) ::dlclose(handle_);
    }
    LoadedLibrary(const LoadedLibrary&) = delete;
    LoadedLibrary& operator=(const LoadedLibrary&) = delete;
    void* get() const { return handle_; }

  private:
    void* handle_;
};

// A text value that names a library as built names it as installed.
std::string installedData(const std::string& data, const std::vector<Library>& libraries) {
    for (const Library& library : libraries) {
        if (data == library.built + '\0') return library.installed + '\0';
    }
    return data;
}

void copyInto(Key& to, const Key& from, const std::vector<Library>& libraries) {
    for (const auto& value : from.values()) {
        const bool text = value.kind == REG_SZ || value.kind == REG_EXPAND_SZ;
        to.setValue(value.name, value.kind,
                    text ? installedData(value.data, libraries) : value.data);
    }
    for (const auto& [folded, child] : from.children()) {
        copyInto(to.childOrCreate(child->name()), *child, libraries);
    }
}

int fail(const std::string& what) {
    std::fprintf(stderr, "machine-registration: %s\n", what.c_str());
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4 || argc % 2 != 0) {
        std::fprintf(stderr,
                     "usage: machine-registration OUT.reg LIBRARY INSTALLED-PATH "
                     "[LIBRARY INSTALLED-PATH]...\n");
        return 1;
    }
    std::vector<Library> libraries;
    for (int i = 2; i + 1 < argc; i += 2) {
        char resolved[PATH_MAX];
        if (!::realpath(argv[i], resolved)) return fail(std::string("no library ") + argv[i]);
        libraries.push_back({resolved, argv[i + 1]});
    }

    // A store of this run's own, with no machine's hive beneath it.
    TemporaryFolder store;
    if (store.path().empty()) return fail("cannot make a temporary folder");
    ::setenv("XDG_CONFIG_HOME", store.path().c_str(), 1);
    ::setenv("TORVANE_MACHINE_REGISTRY_DIR", (store.path() + "/no-machine").c_str(), 1);

    CoInitialize(nullptr);
    for (const Library& library : libraries) {
        LoadedLibrary loaded(library.built);
        if (!loaded.get()) return fail("cannot load " + library.built + ": " + ::dlerror());
        auto entry = reinterpret_cast<HRESULT (*)()>(::dlsym(loaded.get(), "DllRegisterServer"));
        if (!entry) return fail(library.built + " has no DllRegisterServer");
        if (const HRESULT hr = entry(); FAILED(hr)) {
            char code[16];
            std::snprintf(code, sizeof code, "0x%08X", static_cast<unsigned>(hr));
            return fail("DllRegisterServer of " + library.built + " failed, result " + code);
        }
    }
    CoUninitialize();

    std::ifstream in(store.path() + "/registry/HKEY_CURRENT_USER.reg", std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    std::string error;
    const auto user = torvane::reg::readHiveText(text.str(), "HKEY_CURRENT_USER", &error);
    if (!user) return fail("the registrations do not read back: " + error);
    const Key* software = user->child("Software");
    const Key* classes = software ? software->child("Classes") : nullptr;
    if (!classes) return fail("the libraries registered no class");

    Key machine("HKEY_LOCAL_MACHINE");
    copyInto(machine.childOrCreate("Software").childOrCreate("Classes"), *classes, libraries);
    const std::string out = argv[1];
    const std::string temporary = out + ".tmp";
    {
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        file << torvane::reg::writeHiveText(machine, "HKEY_LOCAL_MACHINE");
        if (!file.flush()) return fail("cannot write " + temporary);
    }
    std::error_code renamed;
    std::filesystem::rename(temporary, out, renamed);
    if (renamed) return fail("cannot write " + out + ": " + renamed.message());
    return 0;
}

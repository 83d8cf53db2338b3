// regsvr [/u] [/s] library: registers an in-process class server by calling
// its DllRegisterServer (or, with /u, DllUnregisterServer). /s keeps quiet.
// The exit status is 0 on success and tells the failing step otherwise.
#include <dlfcn.h>

#include <cstdio>
#include <string>

#include "platform/win32.h"

namespace {

enum Status { kOk = 0, kBadArguments = 1, kLoadFailed = 3, kNoEntry = 4, kCallFailed = 5 };

// Options are two characters, "/u" or "-u"; a longer argument is the
// library, which may well be an absolute path.
bool isOptionLike(const std::string& arg) {
    return arg.size() == 2 && (arg[0] == '/' || arg[0] == '-');
}

bool isOption(const std::string& arg, char letter) {
    return isOptionLike(arg) && (arg[1] == letter || arg[1] == letter - 'a' + 'A');
}

}  // namespace

int main(int argc, char** argv) {
    bool unregister = false, silent = false;
    std::string path;
    bool badArguments = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (isOption(arg, 'u'))
            unregister = true;
        else if (isOption(arg, 's'))
            silent = true;
        else if (path.empty() && !arg.empty() && !isOptionLike(arg))
            path = arg;
        else
            badArguments = true;
    }
    if (path.empty() || badArguments) {
        if (!silent) std::fprintf(stderr, "usage: regsvr [/u] [/s] library\n");
        return kBadArguments;
    }
    // A bare file name means the file in this directory, not a library search.
    const std::string file = path.find('/') == std::string::npos ? "./" + path : path;
    const char* entryName = unregister ? "DllUnregisterServer" : "DllRegisterServer";

    CoInitialize(nullptr);
    void* library = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        if (!silent) std::fprintf(stderr, "regsvr: cannot load %s: %s\n", path.c_str(), dlerror());
        CoUninitialize();
        return kLoadFailed;
    }
    int status = kOk;
    auto entry = reinterpret_cast<HRESULT (*)()>(dlsym(library, entryName));
    if (!entry) {
        if (!silent)
            std::fprintf(stderr, "regsvr: %s was loaded, but it has no entry point %s.\n",
                         path.c_str(), entryName);
        status = kNoEntry;
    } else if (const HRESULT hr = entry(); FAILED(hr)) {
        if (!silent)
            std::fprintf(stderr, "regsvr: %s in %s failed, result 0x%08X.\n", entryName,
                         path.c_str(), static_cast<unsigned>(hr));
        status = kCallFailed;
    } else if (!silent) {
        std::printf("%s in %s succeeded.\n", entryName, path.c_str());
    }
    dlclose(library);
    CoUninitialize();
    return status;
}

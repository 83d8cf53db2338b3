/*
 * Finds the library's own file by asking the system which loaded module holds the address of
 * modulePath itself, not which program is running.
 */
#include "registry/module_path.h"

#include "platform/win32.h"

#ifndef _WIN32
#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>
#endif

namespace torvane {

#ifdef _WIN32

std::string modulePath() {
    // The lookup leaves the reference count unchanged, so no FreeLibrary is due.
    HMODULE module = nullptr;
    if (!GetModuleHandleExA(
            GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
            reinterpret_cast<LPCSTR>(&modulePath), &module))
        return {};
    char path[MAX_PATH];
    const DWORD length = GetModuleFileNameA(module, path, MAX_PATH);
    // A length of MAX_PATH means the path was cut short.
    if (length == 0 || length >= MAX_PATH) return {};
    return std::string(path, length);
}

#else

std::string modulePath() {
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void*>(&modulePath), &info) || !info.dli_fname) return {};
    // The loader keeps the name it was given, which may be relative.
    char resolved[PATH_MAX];
    // This also follows symbolic links, and fails when the file no longer exists.
    if (!realpath(info.dli_fname, resolved)) return {};
    return resolved;
}

#endif

}  // namespace torvane

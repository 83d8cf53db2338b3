// SpreadsheetServer.so, the library the object model loads for the class:
// its registration, and the entry points, which it hands on to the server
// itself, SpreadsheetUno.so beside it.
//
// The server links LibreOffice's UNO libraries. They find their own
// companions (libreglo.so, libunoidllo.so, ...) through their run path
// $ORIGIN, which holds only when they are loaded from the office's program
// folder, not through their links in the multiarch folder. So this library
// loads them from that folder first, and then the server, whose needs are
// met by the libraries already there: no run path into the office's folder
// is needed by anything the package installs.
#include <dlfcn.h>

#include <mutex>
#include <string>

#include "platform/win32.h"
#include "registry/module_path.h"

namespace {

using GetClassObjectFn = HRESULT (*)(REFCLSID, REFIID, LPVOID*);
using CanUnloadNowFn = HRESULT (*)();

// Windows reports a library file that cannot be loaded as this system error.
constexpr LONG kModuleNotFound = 126;

// The UNO libraries the server links, in the order they depend on each other.
constexpr const char* kUnoLibraries[] = {"libuno_sal.so.3", "libuno_cppu.so.3",
                                         "libuno_cppuhelpergcc3.so.3"};

struct Server {
    GetClassObjectFn getClassObject = nullptr;
    CanUnloadNowFn canUnloadNow = nullptr;
};

std::mutex& serverLock() {
    static std::mutex lock;
    return lock;
}

// The server's entry points, null until it is loaded.
Server& loaded() {
    static Server server;
    return server;
}

std::string folderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

// Loads the UNO libraries and the server once; a failure is tried again by
// the next call (an office installed meanwhile is then found). Nothing
// loaded is unloaded: UNO keeps threads and a context for the process.
HRESULT loadServer(Server& server) {
    std::lock_guard<std::mutex> guard(serverLock());
    if (loaded().getClassObject) {
        server = loaded();
        return S_OK;
    }
    for (const char* library : kUnoLibraries) {
        const std::string path = std::string(TORVANE_OFFICE_PROGRAM_DIR) + "/" + library;
        if (!::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {
            return HRESULT_FROM_WIN32(kModuleNotFound);
        }
    }
    const std::string self = torvane::modulePath();
    if (self.empty()) return HRESULT_FROM_WIN32(kModuleNotFound);
    void* handle = ::dlopen((folderOf(self) + "/SpreadsheetUno.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) return HRESULT_FROM_WIN32(kModuleNotFound);
    Server found;
    found.getClassObject =
        reinterpret_cast<GetClassObjectFn>(::dlsym(handle, "TorvaneSpreadsheetGetClassObject"));
    found.canUnloadNow =
        reinterpret_cast<CanUnloadNowFn>(::dlsym(handle, "TorvaneSpreadsheetCanUnloadNow"));
    if (!found.getClassObject || !found.canUnloadNow) return CO_E_ERRORINDLL;
    loaded() = found;
    server = found;
    return S_OK;
}

}  // namespace

STDAPI DllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv) {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    Server server;
    if (const HRESULT hr = loadServer(server); FAILED(hr)) return hr;
    return server.getClassObject(rclsid, riid, ppv);
}

STDAPI DllCanUnloadNow() {
    std::lock_guard<std::mutex> guard(serverLock());
    return loaded().canUnloadNow ? loaded().canUnloadNow() : S_OK;
}

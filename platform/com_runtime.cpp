// Object creation by class identifier. The class's in-process server is named
// by the default value of HKEY_CLASSES_ROOT\CLSID\{clsid}\InprocServer32; the
// library is loaded once and kept in a table, and unloaded again when it says,
// through DllCanUnloadNow, that nothing of it is in use.
#include <dlfcn.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/com.h"

namespace {

// Windows reports a library file that cannot be loaded as this system error.
constexpr LONG kModuleNotFound = 126;

using GetClassObjectFn = HRESULT (*)(REFCLSID, REFIID, LPVOID*);
using CanUnloadNowFn = HRESULT (*)();

// Both function pointers lead into code that goes away with handle, so an entry must leave the
// table together with its dlclose. canUnloadNow is null when the library does not export that
// function.
struct Library {
    std::string path;
    void* handle;
    GetClassObjectFn getClassObject;
    CanUnloadNowFn canUnloadNow;
};

// Held from loading a library until its object exists, so that no other
// thread unloads the library in between (its factory holds no count).
// Recursive: making an object may make others.
std::recursive_mutex& tableLock() {
    static std::recursive_mutex m;
    return m;
}

std::vector<Library>& table() {
    static std::vector<Library> libraries;
    return libraries;
}

// Counted per thread, while the table belongs to the whole process: one thread's last
// CoUninitialize sweeps libraries that other threads loaded too.
thread_local int initCount = 0;

// Closes the key on every return path of readDefaultValue. Copying is deleted because two owners
// would close the same key twice.
class KeyHandle {
  public:
    KeyHandle() = default;
    KeyHandle(const KeyHandle&) = delete;
    KeyHandle& operator=(const KeyHandle&) = delete;
    ~KeyHandle() {
        if (key_) RegCloseKey(key_);
    }
    PHKEY out() { return &key_; }
    HKEY get() const { return key_; }

  private:
    HKEY key_ = nullptr;
};

// The text of a key's default value, without its terminator.
bool readDefaultValue(const std::string& path, std::string& text) {
    KeyHandle key;
    if (RegOpenKeyA(HKEY_CLASSES_ROOT, path.c_str(), key.out()) != ERROR_SUCCESS || !key.get())
        return false;
    // Read in two calls: the first passes no buffer and yields kind and size, the second fetches
    // the bytes.
    DWORD kind = 0, size = 0;
    if (RegQueryValueExA(key.get(), "", nullptr, &kind, nullptr, &size) != ERROR_SUCCESS ||
        (kind != REG_SZ && kind != REG_EXPAND_SZ))
        return false;
    // A stored "a.so" with its terminator has size 5, so the buffer takes 6 bytes, and the cut at
    // the first NUL below leaves 4. Text stored without a terminator comes through whole.
    std::string buffer(size + 1, '\0');
    if (RegQueryValueExA(key.get(), "", nullptr, &kind, reinterpret_cast<LPBYTE>(buffer.data()),
                         &size) != ERROR_SUCCESS)
        return false;
    buffer.resize(size);
    const auto end = buffer.find('\0');
    if (end != std::string::npos) buffer.resize(end);
    text = buffer;
    return !text.empty();
}

std::string registryForm(REFGUID g) {
    // 32 digits, 4 hyphens and 2 braces make 38 characters; the terminator is the 39th. All are
    // ASCII, so narrowing loses nothing.
    OLECHAR wide[39];
    StringFromGUID2(g, wide, 39);
    return std::string(wide, wide + 38);
}

std::string ansiOf(LPCOLESTR s) {
    // The length -1 makes the count include the terminator, hence the n - 1 below.
    const int n = WideCharToMultiByte(CP_ACP, 0, s, -1, nullptr, 0, nullptr, nullptr);
    if (n <= 0) return {};
    std::string out(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_ACP, 0, s, -1, out.data(), n, nullptr, nullptr);
    out.resize(static_cast<size_t>(n - 1));
    return out;
}

HRESULT loadLibrary(const std::string& path, GetClassObjectFn& getClassObject) {
    std::lock_guard<std::recursive_mutex> lock(tableLock());
    for (const Library& library : table()) {
        if (library.path == path) {
            getClassObject = library.getClassObject;
            return S_OK;
        }
    }
    // RTLD_NOW makes unresolved symbols fail here instead of at a later call; RTLD_LOCAL keeps the
    // same-named exports of different servers apart.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) return HRESULT_FROM_WIN32(kModuleNotFound);
    auto entry = reinterpret_cast<GetClassObjectFn>(dlsym(handle, "DllGetClassObject"));
    if (!entry) {
        // The handle is not in the table yet, so nothing else would close it.
        dlclose(handle);
        return CO_E_ERRORINDLL;
    }
    auto canUnload = reinterpret_cast<CanUnloadNowFn>(dlsym(handle, "DllCanUnloadNow"));
    table().push_back({path, handle, entry, canUnload});
    getClassObject = entry;
    return S_OK;
}

}  // namespace

STDAPI CoInitialize(LPVOID pvReserved) {
    return CoInitializeEx(pvReserved, COINIT_APARTMENTTHREADED);
}

STDAPI CoInitializeEx(LPVOID, DWORD) {
    return initCount++ == 0 ? S_OK : S_FALSE;
}

STDAPI_(void) CoUninitialize() {
    // A surplus call must not take the count to -1, or the next CoInitializeEx would answer
    // S_FALSE instead of S_OK.
    if (initCount == 0) return;
    if (--initCount == 0) CoFreeUnusedLibraries();
}

STDAPI CLSIDFromProgID(LPCOLESTR lpszProgID, LPCLSID lpclsid) {
    if (!lpszProgID || !lpclsid) return E_INVALIDARG;
    const std::string progId = ansiOf(lpszProgID);
    std::string text;
    // A backslash would let the identifier reach into a deeper key than its own.
    if (progId.empty() || progId.find('\\') != std::string::npos ||
        !readDefaultValue(progId + "\\CLSID", text))
        return CO_E_CLASSSTRING;
    std::u16string wide(text.begin(), text.end());
    return IIDFromString(wide.c_str(), lpclsid) == S_OK ? S_OK : CO_E_CLASSSTRING;
}

STDAPI CoGetClassObject(REFCLSID rclsid, DWORD dwClsContext, LPVOID, REFIID riid, LPVOID* ppv) {
    if (!ppv) return E_INVALIDARG;
    *ppv = nullptr;
    if (!(dwClsContext & CLSCTX_INPROC_SERVER)) return REGDB_E_CLASSNOTREG;
    std::string path;
    if (!readDefaultValue("CLSID\\" + registryForm(rclsid) + "\\InprocServer32", path))
        return REGDB_E_CLASSNOTREG;
    GetClassObjectFn getClassObject = nullptr;
    if (HRESULT hr = loadLibrary(path, getClassObject); FAILED(hr)) return hr;
    return getClassObject(rclsid, riid, ppv);
}

STDAPI CoCreateInstance(REFCLSID rclsid, LPUNKNOWN pUnkOuter, DWORD dwClsContext, REFIID riid,
                        LPVOID* ppv) {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    std::lock_guard<std::recursive_mutex> lock(tableLock());
    IClassFactory* factory = nullptr;
    HRESULT hr = CoGetClassObject(rclsid, dwClsContext, nullptr, IID_IClassFactory,
                                  reinterpret_cast<LPVOID*>(&factory));
    if (FAILED(hr)) return hr;
    if (!factory) return E_UNEXPECTED;
    hr = factory->CreateInstance(pUnkOuter, riid, ppv);
    // Release runs code inside the library, so it has to happen while the lock still keeps the
    // library loaded.
    factory->Release();
    if (FAILED(hr)) *ppv = nullptr;
    return hr;
}

STDAPI_(void) CoFreeUnusedLibraries() {
    std::lock_guard<std::recursive_mutex> lock(tableLock());
    auto& libraries = table();
    for (auto it = libraries.begin(); it != libraries.end();) {
        // Asked before dlclose, since the function itself lives in the library. A library without
        // it stays loaded.
        if (it->canUnloadNow && it->canUnloadNow() == S_OK) {
            dlclose(it->handle);
            it = libraries.erase(it);
        } else {
            ++it;
        }
    }
}

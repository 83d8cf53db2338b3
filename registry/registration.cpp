// Self-registration under HKEY_CLASSES_ROOT, one function per concern: the
// class identifier, the programmatic identifier, and the type library with
// the interface tied to it. Unregistration removes exactly those entries,
// deepest keys first, and leaves the shared parent keys alone.
#include <cstdio>
#include <string>

#include "platform/win32.h"
#include "registry/ansi_text.h"
#include "registry/module_path.h"
#include "registry/registry_interface.h"

#ifndef SELFREG_E_TYPELIB
#define SELFREG_E_TYPELIB ((HRESULT)0x80040200L)
#endif
#ifndef SELFREG_E_CLASS
#define SELFREG_E_CLASS ((HRESULT)0x80040201L)
#endif

namespace torvane {

namespace {

constexpr const char* kClassName = "Registry";

std::string braced(REFGUID id) {
    OLECHAR text[39];
    StringFromGUID2(id, text, 39);
    return toAnsi(text, 38);
}

std::string classKey() {
    return "CLSID\\" + braced(CLSID_Registry);
}

class Key {
  public:
    Key() = default;
    Key(const Key&) = delete;
    Key& operator=(const Key&) = delete;
    ~Key() {
        if (key_) RegCloseKey(key_);
    }
    PHKEY out() { return &key_; }
    HKEY get() const { return key_; }

  private:
    HKEY key_ = nullptr;
};

// Creates the key (and any missing above it) and stores one text value in
// it; an empty name is the key's default value.
bool setText(const std::string& path, const char* name, const std::string& text) {
    Key key;
    if (RegCreateKeyA(HKEY_CLASSES_ROOT, path.c_str(), key.out()) != ERROR_SUCCESS) return false;
    return RegSetValueExA(key.get(), name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                          static_cast<DWORD>(text.size() + 1)) == ERROR_SUCCESS;
}

// Removes the subkey `name` of `parent`; one already gone counts as removed.
bool removeKey(const std::string& parent, const std::string& name) {
    Key key;
    const LONG opened = RegOpenKeyA(HKEY_CLASSES_ROOT, parent.c_str(), key.out());
    if (opened == ERROR_FILE_NOT_FOUND) return true;
    if (opened != ERROR_SUCCESS) return false;
    const LONG deleted = RegDeleteKeyA(key.get(), name.c_str());
    return deleted == ERROR_SUCCESS || deleted == ERROR_FILE_NOT_FOUND;
}

HRESULT registerClass(const std::string& path) {
    const std::string key = classKey();
    const bool ok = setText(key, "", kRegistryProgId) &&
                    setText(key + "\\InprocServer32", "", path) &&
                    setText(key + "\\InprocServer32", "ThreadingModel", "Apartment") &&
                    setText(key + "\\ProgID", "", kRegistryProgId);
    return ok ? S_OK : SELFREG_E_CLASS;
}

HRESULT unregisterClass() {
    const std::string key = classKey();
    const bool ok = removeKey(key, "InprocServer32") && removeKey(key, "ProgID") &&
                    removeKey("CLSID", braced(CLSID_Registry));
    return ok ? S_OK : SELFREG_E_CLASS;
}

HRESULT registerProgId() {
    const std::string key = kRegistryProgId;
    const bool ok =
        setText(key, "", kClassName) && setText(key + "\\CLSID", "", braced(CLSID_Registry));
    return ok ? S_OK : SELFREG_E_CLASS;
}

HRESULT unregisterProgId() {
    const bool ok = removeKey(kRegistryProgId, "CLSID") && removeKey("", kRegistryProgId);
    return ok ? S_OK : SELFREG_E_CLASS;
}

#ifdef _WIN32

// On Windows the system's own type library registration writes what its
// loaders look for (the version key in hexadecimal, the interface with the
// automation marshaler), from the type library in the library's resources.
HRESULT registerTypeLibrary(const std::string& path) {
    std::basic_string<OLECHAR> widePath = wideFromAnsi(path.data(), path.size());
    ITypeLib* library = nullptr;
    if (FAILED(LoadTypeLibEx(widePath.c_str(), REGKIND_NONE, &library))) return SELFREG_E_TYPELIB;
    const HRESULT hr = RegisterTypeLib(library, widePath.data(), nullptr);
    library->Release();
    return SUCCEEDED(hr) ? S_OK : SELFREG_E_TYPELIB;
}

HRESULT unregisterTypeLibrary() {
    // Nothing registered is nothing to remove; the error UnRegisterTypeLib
    // gives for that differs between systems, so ask first.
    BSTR registered = nullptr;
    if (FAILED(QueryPathOfRegTypeLib(LIBID_QuennelRegistryEditor, kRegistryTypeLibMajor,
                                     kRegistryTypeLibMinor, 0, &registered)))
        return S_OK;
    SysFreeString(registered);
    const HRESULT hr =
        UnRegisterTypeLib(LIBID_QuennelRegistryEditor, kRegistryTypeLibMajor, kRegistryTypeLibMinor,
                          0, sizeof(void*) == 8 ? SYS_WIN64 : SYS_WIN32);
    return SUCCEEDED(hr) ? S_OK : SELFREG_E_TYPELIB;
}

#else

// {00020424-0000-0000-C000-000000000046}: the automation marshaler.
constexpr const char* kAutomationMarshaler = "{00020424-0000-0000-C000-000000000046}";
constexpr const char* kTypeLibName = "QuennelRegistryEditor";
constexpr const char* kInterfaceName = "_Registry";

// Type library versions are keyed in hexadecimal, as the platform's own
// registration writes them and its loaders look them up: 11.0 is "b.0".
std::string typeLibVersion() {
    char text[16];
    std::snprintf(text, sizeof text, "%x.%x", static_cast<unsigned>(kRegistryTypeLibMajor),
                  static_cast<unsigned>(kRegistryTypeLibMinor));
    return text;
}

std::string typeLibKey() {
    return "TypeLib\\" + braced(LIBID_QuennelRegistryEditor);
}
std::string interfaceKey() {
    return "Interface\\" + braced(IID__Registry);
}
const char* platformKey() {
    return sizeof(void*) == 8 ? "win64" : "win32";
}

// The type library, version 11.0, locale 0, served from the library's own
// file, and the interface described by it, marshalled by the automation
// marshaler.
HRESULT registerTypeLibrary(const std::string& path) {
    const std::string version = typeLibKey() + "\\" + typeLibVersion();
    const std::string iface = interfaceKey();
    const bool ok = setText(version, "", kTypeLibName) &&
                    setText(version + "\\0\\" + platformKey(), "", path) &&
                    setText(version + "\\FLAGS", "", "0") && setText(iface, "", kInterfaceName) &&
                    setText(iface + "\\ProxyStubClsid", "", kAutomationMarshaler) &&
                    setText(iface + "\\ProxyStubClsid32", "", kAutomationMarshaler) &&
                    setText(iface + "\\TypeLib", "", braced(LIBID_QuennelRegistryEditor)) &&
                    setText(iface + "\\TypeLib", "Version", typeLibVersion());
    return ok ? S_OK : SELFREG_E_TYPELIB;
}

HRESULT unregisterTypeLibrary() {
    const std::string lib = typeLibKey();
    const std::string version = lib + "\\" + typeLibVersion();
    const std::string iface = interfaceKey();
    const bool ok = removeKey(version + "\\0", platformKey()) && removeKey(version, "0") &&
                    removeKey(version, "FLAGS") && removeKey(lib, typeLibVersion()) &&
                    removeKey(iface, "ProxyStubClsid") && removeKey(iface, "ProxyStubClsid32") &&
                    removeKey(iface, "TypeLib") && removeKey("Interface", braced(IID__Registry));
    // The key deletion refuses the library's key while other versions of it
    // are registered below: that refusal is no failure here.
    if (ok) removeKey("TypeLib", braced(LIBID_QuennelRegistryEditor));
    return ok ? S_OK : SELFREG_E_TYPELIB;
}

#endif  // _WIN32

}  // namespace

}  // namespace torvane

STDAPI DllRegisterServer() {
    const std::string path = torvane::modulePath();
    if (path.empty()) return SELFREG_E_CLASS;
    HRESULT hr = torvane::registerClass(path);
    if (SUCCEEDED(hr)) hr = torvane::registerProgId();
    if (SUCCEEDED(hr)) hr = torvane::registerTypeLibrary(path);
    return hr;
}

STDAPI DllUnregisterServer() {
    const HRESULT classes = torvane::unregisterClass();
    const HRESULT progId = torvane::unregisterProgId();
    const HRESULT typeLibrary = torvane::unregisterTypeLibrary();
    if (FAILED(classes)) return classes;
    if (FAILED(progId)) return progId;
    return typeLibrary;
}

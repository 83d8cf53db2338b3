// Self-registration under HKEY_CLASSES_ROOT, one function per concern: the
// class identifier, the programmatic identifier, and the type library with
// the interface tied to it. Unregistration removes exactly those entries,
// deepest keys first, and leaves the shared parent keys alone.
#include <cstdio>
#include <string>

#include "platform/win32.h"
#include "registry/ansi_text.h"
#include "registry/class_keys.h"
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

HRESULT registerClass(const std::string& path) {
    const std::string key = classKey();
    const bool ok = setClassText(key, "", kRegistryProgId) &&
                    setClassText(key + "\\InprocServer32", "", path) &&
                    setClassText(key + "\\InprocServer32", "ThreadingModel", "Apartment") &&
                    setClassText(key + "\\ProgID", "", kRegistryProgId);
    return ok ? S_OK : SELFREG_E_CLASS;
}

HRESULT unregisterClass() {
    const std::string key = classKey();
    const bool ok = removeClassKey(key, "InprocServer32") && removeClassKey(key, "ProgID") &&
                    removeClassKey("CLSID", braced(CLSID_Registry));
    return ok ? S_OK : SELFREG_E_CLASS;
}

HRESULT registerProgId() {
    const std::string key = kRegistryProgId;
    const bool ok = setClassText(key, "", kClassName) &&
                    setClassText(key + "\\CLSID", "", braced(CLSID_Registry));
    return ok ? S_OK : SELFREG_E_CLASS;
}

HRESULT unregisterProgId() {
    const bool ok = removeClassKey(kRegistryProgId, "CLSID") && removeClassKey("", kRegistryProgId);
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
    const bool ok = setClassText(version, "", kTypeLibName) &&
                    setClassText(version + "\\0\\" + platformKey(), "", path) &&
                    setClassText(version + "\\FLAGS", "", "0") &&
                    setClassText(iface, "", kInterfaceName) &&
                    setClassText(iface + "\\ProxyStubClsid", "", kAutomationMarshaler) &&
                    setClassText(iface + "\\ProxyStubClsid32", "", kAutomationMarshaler) &&
                    setClassText(iface + "\\TypeLib", "", braced(LIBID_QuennelRegistryEditor)) &&
                    setClassText(iface + "\\TypeLib", "Version", typeLibVersion());
    return ok ? S_OK : SELFREG_E_TYPELIB;
}

HRESULT unregisterTypeLibrary() {
    const std::string lib = typeLibKey();
    const std::string version = lib + "\\" + typeLibVersion();
    const std::string iface = interfaceKey();
    const bool ok =
        removeClassKey(version + "\\0", platformKey()) && removeClassKey(version, "0") &&
        removeClassKey(version, "FLAGS") && removeClassKey(lib, typeLibVersion()) &&
        removeClassKey(iface, "ProxyStubClsid") && removeClassKey(iface, "ProxyStubClsid32") &&
        removeClassKey(iface, "TypeLib") && removeClassKey("Interface", braced(IID__Registry));
    // The key deletion refuses the library's key while other versions of it
    // are registered below: that refusal is no failure here.
    if (ok) removeClassKey("TypeLib", braced(LIBID_QuennelRegistryEditor));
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

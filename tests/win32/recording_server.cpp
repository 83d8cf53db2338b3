// A stand-in for the spreadsheet application as Windows programs find it: an
// in-process class server registered under the name "Excel.Application",
// whose objects write every call they take to a file, one per line, in the
// words of the recording object the export's own tests use. The file is named
// by TORVANE_RECORDING_LOG (nothing is written without it); each object made
// appends to it as calls arrive, so a program that ends leaves its calls.
#include <windows.h>
#include <objbase.h>
#include <olectl.h>

#include <atomic>
#include <cstdio>
#include <string>

#include "tests/spreadsheet/recording_dispatch.h"

namespace {

// {6C1E7A52-3B9D-4F0E-9A44-2D5F8B1C0E71}
const CLSID kClsid = {0x6c1e7a52, 0x3b9d, 0x4f0e, {0x9a, 0x44, 0x2d, 0x5f, 0x8b, 0x1c, 0x0e, 0x71}};
const wchar_t kClsidText[] = L"{6C1E7A52-3B9D-4F0E-9A44-2D5F8B1C0E71}";
const wchar_t kProgId[] = L"Excel.Application";

HMODULE gModule = nullptr;
std::atomic<long> gLocks{0};

// The calls of one application object, written out as they come.
struct Recording {
    torvane::testing::CallLog log;
    size_t written = 0;
    void flush() {
        char path[MAX_PATH] = {};
        if (!GetEnvironmentVariableA("TORVANE_RECORDING_LOG", path, MAX_PATH)) return;
        FILE* f = std::fopen(path, "ab");
        if (!f) return;
        for (; written < log.calls.size(); ++written)
            std::fprintf(f, "%s\n", log.calls[written].c_str());
        std::fclose(f);
    }
};

class Factory final : public IClassFactory {
  public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
        if (riid == IID_IUnknown || riid == IID_IClassFactory) {
            *out = static_cast<IClassFactory*>(this);
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** out) override {
        *out = nullptr;
        if (outer) return CLASS_E_NOAGGREGATION;
        // One recording per application object; it lives as long as the
        // process, since the objects keep a reference to its log.
        auto* recording = new Recording;
        recording->log.onCall = [recording] { recording->flush(); };
        recording->log.onAppReleased = [recording] { recording->flush(); };
        recording->log.calls.push_back("created");
        recording->flush();
        torvane::DispatchRef app = torvane::testing::makeRecordingApp(recording->log);
        return app.get()->QueryInterface(riid, out);
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override {
        lock ? ++gLocks : --gLocks;
        return S_OK;
    }
};

Factory gFactory;

bool setKey(const std::wstring& path, const wchar_t* name, const std::wstring& value) {
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key,
                        nullptr) != ERROR_SUCCESS)
        return false;
    const LONG rc =
        RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                       static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
    return rc == ERROR_SUCCESS;
}

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) gModule = instance;
    return TRUE;
}

STDAPI DllGetClassObject(REFCLSID clsid, REFIID riid, void** out) {
    if (clsid != kClsid) return CLASS_E_CLASSNOTAVAILABLE;
    return gFactory.QueryInterface(riid, out);
}

STDAPI DllCanUnloadNow() {
    // The recordings are kept for the life of the process.
    return S_FALSE;
}

STDAPI DllRegisterServer() {
    wchar_t path[MAX_PATH] = {};
    if (!GetModuleFileNameW(gModule, path, MAX_PATH)) return SELFREG_E_CLASS;
    const std::wstring classKey = std::wstring(L"CLSID\\") + kClsidText;
    const bool ok = setKey(classKey, nullptr, L"Recording spreadsheet application") &&
                    setKey(classKey + L"\\InprocServer32", nullptr, path) &&
                    setKey(classKey + L"\\InprocServer32", L"ThreadingModel", L"Apartment") &&
                    setKey(classKey + L"\\ProgID", nullptr, kProgId) &&
                    setKey(kProgId, nullptr, L"Recording spreadsheet application") &&
                    setKey(std::wstring(kProgId) + L"\\CLSID", nullptr, kClsidText);
    return ok ? S_OK : SELFREG_E_CLASS;
}

STDAPI DllUnregisterServer() {
    RegDeleteTreeW(HKEY_CLASSES_ROOT, (std::wstring(L"CLSID\\") + kClsidText).c_str());
    RegDeleteTreeW(HKEY_CLASSES_ROOT, kProgId);
    return S_OK;
}

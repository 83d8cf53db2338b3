// The class object that makes application objects, and the entry points
// through which the object model reaches it (by way of SpreadsheetServer.so,
// server_loader.cpp) and asks whether the library may unload.
#include <atomic>
#include <cstdlib>
#include <new>

#include "registry/static_factory.h"
#include "spreadsheet/automation.h"
#include "spreadsheet/objects.h"
#include "spreadsheet/office_install.h"
#include "spreadsheet/server.h"
#include "spreadsheet/uno_office.h"

// What the object model answers when a class's server fails to start.
#define CO_E_SERVER_EXEC_FAILURE TORVANE_HR(0x80080005)

namespace torvane::spreadsheet {

namespace {

std::atomic<long> factoryLocks{0};

class ApplicationFactory final : public StaticClassFactory {
  public:
    // Checks at once that an office and a display are there and starts the
    // office without waiting for it, so that creating the application never
    // holds the caller up; the first call that needs the office waits.
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* pUnkOuter, REFIID riid,
                                             void** ppvObject) override {
        if (!ppvObject) return E_POINTER;
        *ppvObject = nullptr;
        if (pUnkOuter) return CLASS_E_NOAGGREGATION;
        IDispatch* application = nullptr;
        try {
            OfficeSettings settings;
            settings.programDir = officeProgramDir(TORVANE_OFFICE_PROGRAM_DIR);
            settings.pipeName = pipeNameFor(officeProfileDir());
            application = createApplication(openOffice(settings), kDefaultBound);
        } catch (const OfficeError&) {
            return CO_E_SERVER_EXEC_FAILURE;
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        }
        const HRESULT hr = application->QueryInterface(riid, ppvObject);
        application->Release();  // the caller's reference, if any, keeps it alive
        return hr;
    }

    HRESULT STDMETHODCALLTYPE LockServer(BOOL fLock) override {
        if (fLock)
            ++factoryLocks;
        else
            --factoryLocks;
        return S_OK;
    }
};

ApplicationFactory factory;

}  // namespace

}  // namespace torvane::spreadsheet

// SpreadsheetServer.so's DllGetClassObject and DllCanUnloadNow, once it has
// loaded this library.
extern "C" TORVANE_COM_EXPORT HRESULT TorvaneSpreadsheetGetClassObject(REFCLSID rclsid, REFIID riid,
                                                                       LPVOID* ppv);
extern "C" TORVANE_COM_EXPORT HRESULT TorvaneSpreadsheetCanUnloadNow();

HRESULT TorvaneSpreadsheetGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv) {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (rclsid != torvane::spreadsheet::CLSID_SpreadsheetApplication)
        return CLASS_E_CLASSNOTAVAILABLE;
    return torvane::spreadsheet::factory.QueryInterface(riid, ppv);
}

HRESULT TorvaneSpreadsheetCanUnloadNow() {
    const bool inUse = torvane::spreadsheet::DispatchObject::liveObjects() > 0 ||
                       torvane::spreadsheet::factoryLocks.load() > 0;
    return inUse ? S_FALSE : S_OK;
}

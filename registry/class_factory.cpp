// The class object that makes Registry objects, and the entry points through
// which the object model reaches it and asks whether the library may unload.
#include <atomic>
#include <new>

#include "registry/registry_class.h"
#include "registry/server.h"
#include "registry/static_factory.h"

namespace torvane {

namespace server {

namespace {
std::atomic<long> liveObjects{0};
std::atomic<long> factoryLocks{0};
}  // namespace

void objectCreated() {
    ++liveObjects;
}
void objectDestroyed() {
    --liveObjects;
}
void lockServer(bool lock) {
    if (lock)
        ++factoryLocks;
    else
        --factoryLocks;
}
bool inUse() {
    return liveObjects.load() > 0 || factoryLocks.load() > 0;
}

}  // namespace server

namespace {

class RegistryFactory final : public StaticClassFactory {
  public:
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* pUnkOuter, REFIID riid,
                                             void** ppvObject) override {
        if (!ppvObject) return E_POINTER;
        *ppvObject = nullptr;
        if (pUnkOuter) return CLASS_E_NOAGGREGATION;
        Registry* object = new (std::nothrow) Registry();
        if (!object) return E_OUTOFMEMORY;
        const HRESULT hr = object->QueryInterface(riid, ppvObject);
        object->Release();  // the caller's reference, if any, keeps it alive
        return hr;
    }

    HRESULT STDMETHODCALLTYPE LockServer(BOOL fLock) override {
        server::lockServer(fLock != FALSE);
        return S_OK;
    }
};

RegistryFactory factory;

}  // namespace

}  // namespace torvane

STDAPI DllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv) {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (rclsid != CLSID_Registry) return CLASS_E_CLASSNOTAVAILABLE;
    return torvane::factory.QueryInterface(riid, ppv);
}

STDAPI DllCanUnloadNow() {
    return torvane::server::inUse() ? S_FALSE : S_OK;
}

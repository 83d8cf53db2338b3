// Type information for late-bound callers. Callers here bind by name through
// GetIDsOfNames and Invoke, which need none; a build that carries the type
// library may serve it from here.
#include "registry/registry_class.h"

#ifdef _WIN32
#include <string>

#include "registry/ansi_text.h"
#include "registry/module_path.h"
#endif

namespace torvane {

#ifdef _WIN32

namespace {

// The description of _Registry from the type library in the library's own
// resources; the system keeps a loaded type library cached.
HRESULT loadInterfaceInfo(ITypeInfo** info) {
    const std::string path = modulePath();
    if (path.empty()) return E_FAIL;
    const std::basic_string<OLECHAR> widePath = wideFromAnsi(path.data(), path.size());
    ITypeLib* library = nullptr;
    HRESULT hr = LoadTypeLibEx(widePath.c_str(), REGKIND_NONE, &library);
    if (FAILED(hr)) return hr;
    hr = library->GetTypeInfoOfGuid(IID__Registry, info);
    library->Release();
    return hr;
}

}  // namespace

HRESULT STDMETHODCALLTYPE Registry::GetTypeInfoCount(UINT* pctinfo) {
    if (!pctinfo) return E_INVALIDARG;
    *pctinfo = 1;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE Registry::GetTypeInfo(UINT iTInfo, LCID, ITypeInfo** ppTInfo) {
    if (!ppTInfo) return E_INVALIDARG;
    *ppTInfo = nullptr;
    if (iTInfo != 0) return DISP_E_BADINDEX;
    return loadInterfaceInfo(ppTInfo);
}

#else

HRESULT STDMETHODCALLTYPE Registry::GetTypeInfoCount(UINT* pctinfo) {
    if (!pctinfo) return E_INVALIDARG;
    *pctinfo = 0;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE Registry::GetTypeInfo(UINT, LCID, ITypeInfo** ppTInfo) {
    if (!ppTInfo) return E_INVALIDARG;
    *ppTInfo = nullptr;
    return DISP_E_BADINDEX;
}

#endif  // _WIN32

}  // namespace torvane

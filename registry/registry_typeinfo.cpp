// Type information for late-bound callers. Callers here bind by name through
// GetIDsOfNames and Invoke, which need none; a build that carries the type
// library may serve it from here.
#include "registry/registry_class.h"

namespace torvane {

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

}  // namespace torvane

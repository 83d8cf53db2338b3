// The Registry class: an automation object over the registry functions. Each
// method opens or creates its own key handle and closes it before returning;
// failures of the registry functions show only in the results, and the
// result code of the last registry function called is kept in lngLastResult.
#pragma once

#include <atomic>

#include "platform/win32.h"
#include "registry/registry_interface.h"

// The failure status of the overflow error (number 6), as an automation
// object reports it.
#ifndef CTL_E_OVERFLOW
#define CTL_E_OVERFLOW ((HRESULT)0x800A0006L)
#endif

namespace torvane {

class Registry final : public _Registry {
  public:
    Registry();
    Registry(const Registry&) = delete;
    Registry& operator=(const Registry&) = delete;

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppvObject) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    // IDispatch, by member name for late-bound callers
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* pctinfo) override;
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT iTInfo, LCID lcid, ITypeInfo** ppTInfo) override;
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID riid, LPOLESTR* rgszNames, UINT cNames,
                                            LCID lcid, DISPID* rgDispId) override;
    HRESULT STDMETHODCALLTYPE Invoke(DISPID dispIdMember, REFIID riid, LCID lcid, WORD wFlags,
                                     DISPPARAMS* pDispParams, VARIANT* pVarResult,
                                     EXCEPINFO* pExcepInfo, UINT* puArgErr) override;

    // _Registry
    HRESULT STDMETHODCALLTYPE get_HKEY_CLASSES_ROOT(LONG* result) override;
    HRESULT STDMETHODCALLTYPE get_HKEY_CURRENT_USER(LONG* result) override;
    HRESULT STDMETHODCALLTYPE get_HKEY_LOCAL_MACHINE(LONG* result) override;
    HRESULT STDMETHODCALLTYPE get_HKEY_USERS(LONG* result) override;
    HRESULT STDMETHODCALLTYPE get_HKEY_PERFORMANCE_DATA(LONG* result) override;
    HRESULT STDMETHODCALLTYPE get_HKEY_CURRENT_CONFIG(LONG* result) override;
    HRESULT STDMETHODCALLTYPE get_HKEY_DYN_DATA(LONG* result) override;
    HRESULT STDMETHODCALLTYPE regDelete_Sub_Key(LONG lngRootKey, BSTR strRegKeyPath,
                                                BSTR strRegSubKey, VARIANT* result) override;
    HRESULT STDMETHODCALLTYPE regDoes_Key_Exist(LONG lngRootKey, BSTR strRegKeyPath,
                                                VARIANT_BOOL* result) override;
    HRESULT STDMETHODCALLTYPE regQuery_A_Key(LONG lngRootKey, BSTR strRegKeyPath, BSTR strRegSubKey,
                                             VARIANT* result) override;
    HRESULT STDMETHODCALLTYPE regCreate_Key_Value(LONG lngRootKey, BSTR strRegKeyPath,
                                                  BSTR strRegSubKey, VARIANT* varRegData) override;
    HRESULT STDMETHODCALLTYPE regCreate_A_Key(LONG lngRootKey, BSTR strRegKeyPath,
                                              VARIANT* result) override;
    HRESULT STDMETHODCALLTYPE regDelete_A_Key(LONG lngRootKey, BSTR strRegKeyPath,
                                              BSTR strRegKeyName, VARIANT_BOOL* result) override;

  private:
    ~Registry();

    std::atomic<ULONG> references_{1};
    // The result code of the last registry function called; never reset.
    LONG lngLastResult = 0;
};

// Dispatch identifiers: the members in interface order.
enum RegistryDispId : DISPID {
    kDispHkeyClassesRoot = 1,
    kDispHkeyCurrentUser,
    kDispHkeyLocalMachine,
    kDispHkeyUsers,
    kDispHkeyPerformanceData,
    kDispHkeyCurrentConfig,
    kDispHkeyDynData,
    kDispRegDeleteSubKey,
    kDispRegDoesKeyExist,
    kDispRegQueryAKey,
    kDispRegCreateKeyValue,
    kDispRegCreateAKey,
    kDispRegDeleteAKey,
};

}  // namespace torvane

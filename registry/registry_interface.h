// The automation interface of the Registry class, as callers bind to it:
// IUnknown, IDispatch, then the thirteen members in their fixed slot order.
// Each member returns a status and hands its result back through the last
// parameter.
#pragma once

#include "platform/win32.h"

// {342CD426-D6A5-41FF-9C57-849748226D59}
inline constexpr IID IID__Registry = {
    0x342CD426, 0xD6A5, 0x41FF, {0x9C, 0x57, 0x84, 0x97, 0x48, 0x22, 0x6D, 0x59}};
// {449481E0-8F2F-47D2-BD48-834DBB1D9672}
inline constexpr CLSID CLSID_Registry = {
    0x449481E0, 0x8F2F, 0x47D2, {0xBD, 0x48, 0x83, 0x4D, 0xBB, 0x1D, 0x96, 0x72}};
// {83D4ABA0-4880-4CC9-B0ED-7F577B0BF588}, version 11.0
inline constexpr GUID LIBID_QuennelRegistryEditor = {
    0x83D4ABA0, 0x4880, 0x4CC9, {0xB0, 0xED, 0x7F, 0x57, 0x7B, 0x0B, 0xF5, 0x88}};
// Major and minor are kept apart because the type library functions take them as two numbers.
inline constexpr unsigned short kRegistryTypeLibMajor = 11;
inline constexpr unsigned short kRegistryTypeLibMinor = 0;

// fillException spells out the same text as a wide literal for the error source, so a change here
// needs one there.
inline constexpr const char* kRegistryProgId = "QuennelRegistryEditor.Registry";

// Early-bound callers reach members by slot, so inserting or reordering breaks them. IUnknown
// takes slots 0 to 2 and IDispatch 3 to 6, which puts the first property in slot 7 and
// regDelete_A_Key in slot 19. RegistryDispId runs in the same order, from 1 to 13.
struct _Registry : public IDispatch {
    virtual HRESULT STDMETHODCALLTYPE get_HKEY_CLASSES_ROOT(LONG* result) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_HKEY_CURRENT_USER(LONG* result) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_HKEY_LOCAL_MACHINE(LONG* result) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_HKEY_USERS(LONG* result) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_HKEY_PERFORMANCE_DATA(LONG* result) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_HKEY_CURRENT_CONFIG(LONG* result) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_HKEY_DYN_DATA(LONG* result) = 0;
    virtual HRESULT STDMETHODCALLTYPE regDelete_Sub_Key(LONG lngRootKey, BSTR strRegKeyPath,
                                                        BSTR strRegSubKey, VARIANT* result) = 0;
    // Also the gate for both deleting members, which call it before they touch anything.
    virtual HRESULT STDMETHODCALLTYPE regDoes_Key_Exist(LONG lngRootKey, BSTR strRegKeyPath,
                                                        VARIANT_BOOL* result) = 0;
    // The VARIANT comes back as a BSTR for text, a VT_I4 for REG_DWORD, or "" when nothing could
    // be read.
    virtual HRESULT STDMETHODCALLTYPE regQuery_A_Key(LONG lngRootKey, BSTR strRegKeyPath,
                                                     BSTR strRegSubKey, VARIANT* result) = 0;
    // The last parameter is input here: the data to store. A null pointer gives E_POINTER before
    // any key is created.
    virtual HRESULT STDMETHODCALLTYPE regCreate_Key_Value(LONG lngRootKey, BSTR strRegKeyPath,
                                                          BSTR strRegSubKey,
                                                          VARIANT* varRegData) = 0;
    virtual HRESULT STDMETHODCALLTYPE regCreate_A_Key(LONG lngRootKey, BSTR strRegKeyPath,
                                                      VARIANT* result) = 0;
    // True only when the deletion itself succeeded; a missing parent key gives false with S_OK.
    virtual HRESULT STDMETHODCALLTYPE regDelete_A_Key(LONG lngRootKey, BSTR strRegKeyPath,
                                                      BSTR strRegKeyName,
                                                      VARIANT_BOOL* result) = 0;
};

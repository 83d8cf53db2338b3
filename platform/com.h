// The component object model and automation types for builds that have no
// system of their own: the names, layouts and semantics callers know from
// Windows, so that portable code reaches them through "platform/win32.h" on
// both systems. Text is UTF-16 here (OLECHAR is char16_t; wchar_t on Windows),
// and OLESTR("...") writes a literal of it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/winreg.h"

#if defined(__GNUC__)
// Keeps the entry points visible to other modules even when the library is built with hidden
// symbols by default.
#define TORVANE_COM_EXPORT __attribute__((visibility("default")))
#else
#define TORVANE_COM_EXPORT
#endif

#define STDMETHODCALLTYPE
#define STDAPICALLTYPE
#define WINAPIV
// C linkage keeps the names undecorated, so that a loader can look up an entry point such as
// DllGetClassObject by its plain name.
#define STDAPI extern "C" TORVANE_COM_EXPORT HRESULT STDAPICALLTYPE
#define STDAPI_(type) extern "C" TORVANE_COM_EXPORT type STDAPICALLTYPE

// ---------------------------------------------------------------- basic types
typedef LONG HRESULT;
typedef LONG SCODE;
typedef uint32_t ULONG;
typedef uint16_t WORD;
typedef int BOOL;
typedef unsigned int UINT;
typedef int16_t SHORT;
typedef uint16_t USHORT;
typedef uint64_t ULONGLONG;
typedef int64_t LONGLONG;
typedef float FLOAT;
typedef double DOUBLE;
typedef DWORD LCID;
typedef LONG DISPID;
typedef void* LPVOID;
typedef void* PVOID;
typedef const void* LPCVOID;
typedef BOOL* LPBOOL;
typedef const char* LPCCH;
// 16 bits on every system. Where wchar_t is 32 bits wide, L"..." literals do not fit this type;
// OLESTR does.
typedef char16_t WCHAR;
typedef WCHAR* LPWSTR;
typedef const WCHAR* LPCWSTR;
typedef const WCHAR* LPCWCH;
typedef WCHAR OLECHAR;
typedef OLECHAR* LPOLESTR;
typedef const OLECHAR* LPCOLESTR;
// The same C++ type as LPOLESTR, so the compiler cannot tell them apart. Only pointers from the
// SysAlloc functions may go to SysFreeString, which frees from four bytes before the text.
typedef OLECHAR* BSTR;
typedef short VARIANT_BOOL;
typedef unsigned short VARTYPE;
typedef double DATE;

// Pastes the prefix u onto the token, so the argument must be a string or character literal, not a
// variable.
#define OLESTR(s) u##s

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

// All bits set, that is -1. Comparing a VARIANT_BOOL with TRUE, which is 1, therefore fails for a
// true value; compare with VARIANT_FALSE instead.
#define VARIANT_TRUE ((VARIANT_BOOL)-1)
#define VARIANT_FALSE ((VARIANT_BOOL)0)

// ------------------------------------------------------------ status codes
#define SUCCEEDED(hr) (((HRESULT)(hr)) >= 0)
// Only the sign decides. S_FALSE is 1 and so counts as success, which a comparison with S_OK would
// miss.
#define FAILED(hr) (((HRESULT)(hr)) < 0)
#define HRESULT_CODE(hr) ((hr)&0xFFFF)
// Bits 16 to 28 name the source of the status and the low 16 bits the code: 0x80070057 gives
// facility 7 and code 0x57, or 87.
#define HRESULT_FACILITY(hr) (((hr) >> 16) & 0x1FFF)
// The severity goes to bit 31, so 1 makes a failure: MAKE_HRESULT(1, 7, 87) is 0x80070057, the
// value of E_INVALIDARG.
#define MAKE_HRESULT(sev, fac, code) \
    ((HRESULT)(((uint32_t)(sev) << 31) | ((uint32_t)(fac) << 16) | ((uint32_t)(code))))
#define FACILITY_WIN32 7
#define FACILITY_CONTROL 10
// Zero and values already negative pass through unchanged; a positive system error is wrapped, so
// 2 becomes 0x80070002. The argument is evaluated more than once and must have no side effects.
#define HRESULT_FROM_WIN32(x) \
    ((HRESULT)(x) <= 0        \
         ? ((HRESULT)(x))     \
         : ((HRESULT)(((uint32_t)(x)&0x0000FFFF) | (FACILITY_WIN32 << 16) | 0x80000000)))

// The constants with the top bit set do not fit a signed 32-bit number, so they go through
// uint32_t; that bit then becomes the sign FAILED tests.
#define TORVANE_HR(x) ((HRESULT)(uint32_t)(x))
#define S_OK TORVANE_HR(0x00000000)
#define S_FALSE TORVANE_HR(0x00000001)
#define E_UNEXPECTED TORVANE_HR(0x8000FFFF)
#define E_NOTIMPL TORVANE_HR(0x80004001)
#define E_OUTOFMEMORY TORVANE_HR(0x8007000E)
#define E_INVALIDARG TORVANE_HR(0x80070057)
#define E_NOINTERFACE TORVANE_HR(0x80004002)
#define E_POINTER TORVANE_HR(0x80004003)
#define E_FAIL TORVANE_HR(0x80004005)
#define CLASS_E_NOAGGREGATION TORVANE_HR(0x80040110)
#define CLASS_E_CLASSNOTAVAILABLE TORVANE_HR(0x80040111)
#define REGDB_E_CLASSNOTREG TORVANE_HR(0x80040154)
#define REGDB_E_READREGDB TORVANE_HR(0x80040150)
#define CO_E_CLASSSTRING TORVANE_HR(0x800401F3)
#define CO_E_DLLNOTFOUND TORVANE_HR(0x800401F8)
#define CO_E_ERRORINDLL TORVANE_HR(0x800401F9)
#define SELFREG_E_TYPELIB TORVANE_HR(0x80040200)
#define SELFREG_E_CLASS TORVANE_HR(0x80040201)
#define DISP_E_UNKNOWNINTERFACE TORVANE_HR(0x80020001)
#define DISP_E_MEMBERNOTFOUND TORVANE_HR(0x80020003)
#define DISP_E_PARAMNOTFOUND TORVANE_HR(0x80020004)
#define DISP_E_TYPEMISMATCH TORVANE_HR(0x80020005)
#define DISP_E_UNKNOWNNAME TORVANE_HR(0x80020006)
#define DISP_E_NONAMEDARGS TORVANE_HR(0x80020007)
#define DISP_E_BADVARTYPE TORVANE_HR(0x80020008)
#define DISP_E_EXCEPTION TORVANE_HR(0x80020009)
#define DISP_E_OVERFLOW TORVANE_HR(0x8002000A)
#define DISP_E_BADINDEX TORVANE_HR(0x8002000B)
#define DISP_E_UNKNOWNLCID TORVANE_HR(0x8002000C)
#define DISP_E_ARRAYISLOCKED TORVANE_HR(0x8002000D)
#define DISP_E_BADPARAMCOUNT TORVANE_HR(0x8002000E)
#define DISP_E_PARAMNOTOPTIONAL TORVANE_HR(0x8002000F)

// ------------------------------------------------------------------- GUIDs
struct GUID {
    uint32_t Data1;
    uint16_t Data2;
    uint16_t Data3;
    // Kept as single bytes in text order: the first two form the fourth group of the written form,
    // the other six the fifth. Data1 to Data3 are numbers in the machine's byte order.
    uint8_t Data4[8];
};
typedef GUID IID;
typedef GUID CLSID;
typedef GUID* LPGUID;
typedef CLSID* LPCLSID;
typedef const GUID& REFGUID;
typedef const IID& REFIID;
typedef const CLSID& REFCLSID;

inline bool IsEqualGUID(REFGUID a, REFGUID b) {
    if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3) return false;
    for (int i = 0; i < 8; ++i)
        if (a.Data4[i] != b.Data4[i]) return false;
    return true;
}
#define IsEqualIID(a, b) IsEqualGUID(a, b)
#define IsEqualCLSID(a, b) IsEqualGUID(a, b)
inline bool operator==(REFGUID a, REFGUID b) {
    return IsEqualGUID(a, b);
}
inline bool operator!=(REFGUID a, REFGUID b) {
    return !IsEqualGUID(a, b);
}

// Being inline, these constants are one object across all translation units, and no separate
// library has to define them.
inline constexpr GUID GUID_NULL = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};
inline constexpr IID IID_NULL = GUID_NULL;
// This identifier and the two below differ only in Data1; the rest is the common tail of COM's own
// interfaces.
inline constexpr IID IID_IUnknown = {
    0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr IID IID_IClassFactory = {
    0x00000001, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr IID IID_IDispatch = {
    0x00020400, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

// --------------------------------------------------------------- interfaces
struct IUnknown {
    // Callers reach these functions by their position in the table, so their order is a binary
    // contract: reordering or inserting one breaks every library built against the old order.
    // Derived interfaces add theirs after these three.
    virtual HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppvObject) = 0;
    virtual ULONG STDMETHODCALLTYPE AddRef() = 0;
    // Objects end through Release, not delete. A virtual destructor is left out on purpose of
    // layout, since it would take places in the function table.
    virtual ULONG STDMETHODCALLTYPE Release() = 0;
};
typedef IUnknown* LPUNKNOWN;

struct ITypeInfo;  // Type information is not served by this object model.
// Declared ahead because VARIANT holds IDispatch pointers while IDispatch::Invoke in turn takes
// VARIANT pointers.
struct IDispatch;

// The underlying type matches VARTYPE, so a value fits the vt field exactly. A base type can be
// joined with the flags VT_ARRAY and VT_BYREF.
enum VARENUM : unsigned short {
    VT_EMPTY = 0,
    VT_NULL = 1,
    VT_I2 = 2,
    VT_I4 = 3,
    VT_R4 = 4,
    VT_R8 = 5,
    VT_CY = 6,
    VT_DATE = 7,
    VT_BSTR = 8,
    VT_DISPATCH = 9,
    VT_ERROR = 10,
    VT_BOOL = 11,
    VT_VARIANT = 12,
    VT_UNKNOWN = 13,
    VT_DECIMAL = 14,
    VT_I1 = 16,
    VT_UI1 = 17,
    VT_UI2 = 18,
    VT_UI4 = 19,
    VT_I8 = 20,
    VT_UI8 = 21,
    VT_INT = 22,
    VT_UINT = 23,
    VT_VOID = 24,
    VT_HRESULT = 25,
    VT_ARRAY = 0x2000,
    VT_BYREF = 0x4000,
    // Strips the flags: a reference to a string is VT_BYREF | VT_BSTR, 0x4008, and masking it
    // gives 8, VT_BSTR.
    VT_TYPEMASK = 0x0FFF,
};

// Currency: a whole number of ten-thousandths.
struct CY {
    // 12.5 is held as 125000, which keeps four decimal places exact.
    LONGLONG int64;
};

// A 96-bit whole number (Hi32 above Lo64) divided by 10 to the power `scale`
// (0 to 28), negative when `sign` is DECIMAL_NEG. Unlike the platform's own
// layout, where a decimal covers the whole variant, it sits among the other
// values of the union here; only this object model reads it.
struct DECIMAL {
    USHORT wReserved;
    // 1.5 is Lo64 15 with scale 1, and 1.50 is 150 with scale 2: equal values can differ in their
    // fields, so do not compare them bytewise.
    BYTE scale;
    BYTE sign;
    ULONG Hi32;
    ULONGLONG Lo64;
};
#define DECIMAL_NEG ((BYTE)0x80)

// A record held by a VARIANT; a type of its own, since a type declared
// inside the anonymous union is not standard C++.
struct VariantRecord {
    PVOID pvRecord;
    PVOID pRecInfo;
};

// vt says which member of the union holds the value. Assigning one VARIANT to another copies only
// the bits, so a string or interface would then have two holders but one reference; VariantCopy
// makes a proper copy.
struct VARIANT {
    VARTYPE vt;
    WORD wReserved1;
    WORD wReserved2;
    WORD wReserved3;
    union {
        LONGLONG llVal;
        LONG lVal;
        BYTE bVal;
        SHORT iVal;
        FLOAT fltVal;
        DOUBLE dblVal;
        VARIANT_BOOL boolVal;
        SCODE scode;
        DATE date;
        BSTR bstrVal;
        IUnknown* punkVal;
        IDispatch* pdispVal;
        char cVal;
        USHORT uiVal;
        ULONG ulVal;
        ULONGLONG ullVal;
        CY cyVal;
        DECIMAL decVal;
        int intVal;
        unsigned int uintVal;
        BYTE* pbVal;
        SHORT* piVal;
        LONG* plVal;
        FLOAT* pfltVal;
        DOUBLE* pdblVal;
        VARIANT_BOOL* pboolVal;
        SCODE* pscode;
        DATE* pdate;
        CY* pcyVal;
        DECIMAL* pdecVal;
        BSTR* pbstrVal;
        IUnknown** ppunkVal;
        IDispatch** ppdispVal;
        VARIANT* pvarVal;
        // With VT_BYREF set, the union holds the address of a value stored elsewhere, which must
        // outlive the variant.
        PVOID byref;
        VariantRecord brecVal;
    };
};
typedef VARIANT VARIANTARG;
typedef VARIANT* LPVARIANT;
typedef VARIANT* LPVARIANTARG;

// These macros name a member directly and check nothing, so test V_VT before using one of the
// others.
#define V_VT(v) ((v)->vt)
// Gives 0x4000 or 0, not 1 or 0; use it as a condition and do not compare it with TRUE.
#define V_ISBYREF(v) (V_VT(v) & VT_BYREF)
#define V_I2(v) ((v)->iVal)
#define V_I4(v) ((v)->lVal)
#define V_R8(v) ((v)->dblVal)
#define V_BOOL(v) ((v)->boolVal)
#define V_BSTR(v) ((v)->bstrVal)
#define V_BSTRREF(v) ((v)->pbstrVal)
#define V_VARIANTREF(v) ((v)->pvarVal)
#define V_UNKNOWN(v) ((v)->punkVal)
#define V_DISPATCH(v) ((v)->pdispVal)
#define V_ERROR(v) ((v)->scode)

struct DISPPARAMS {
    // Arguments stand in reverse order: for a call f(a, b), rgvarg[0] is b and rgvarg[1] is a.
    // Named arguments come first, matched by index with rgdispidNamedArgs.
    VARIANTARG* rgvarg;
    DISPID* rgdispidNamedArgs;
    UINT cArgs;
    UINT cNamedArgs;
};

// Filled in by Invoke when it returns DISP_E_EXCEPTION. The three strings then belong to the
// caller, who frees them.
struct EXCEPINFO {
    WORD wCode;
    WORD wReserved;
    BSTR bstrSource;
    BSTR bstrDescription;
    BSTR bstrHelpFile;
    DWORD dwHelpContext;
    PVOID pvReserved;
    // When not null, the caller runs this before reading the strings, which the callee has put off
    // making.
    HRESULT(STDMETHODCALLTYPE* pfnDeferredFillIn)(EXCEPINFO*);
    SCODE scode;
};

// Bits, not an enumeration: a caller that cannot tell a method from a property read passes both,
// 0x3.
#define DISPATCH_METHOD 0x1
#define DISPATCH_PROPERTYGET 0x2
#define DISPATCH_PROPERTYPUT 0x4
#define DISPATCH_PROPERTYPUTREF 0x8
#define DISPID_UNKNOWN (-1)
#define DISPID_VALUE 0
// The name given to the new value in a property assignment; it goes in rgdispidNamedArgs.
#define DISPID_PROPERTYPUT (-3)

#define LOCALE_SYSTEM_DEFAULT 0x0800
#define LOCALE_USER_DEFAULT 0x0400
#define LOCALE_NEUTRAL 0x0000

struct IDispatch : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* pctinfo) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT iTInfo, LCID lcid, ITypeInfo** ppTInfo) = 0;
    // Turns names into the numbers Invoke takes; a caller can look a name up once and reuse its
    // number on that object.
    virtual HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID riid, LPOLESTR* rgszNames, UINT cNames,
                                                    LCID lcid, DISPID* rgDispId) = 0;
    virtual HRESULT STDMETHODCALLTYPE Invoke(DISPID dispIdMember, REFIID riid, LCID lcid,
                                             WORD wFlags, DISPPARAMS* pDispParams,
                                             VARIANT* pVarResult, EXCEPINFO* pExcepInfo,
                                             UINT* puArgErr) = 0;
};

struct IClassFactory : public IUnknown {
    // A non-null pUnkOuter asks for aggregation; a class that does not support it answers
    // CLASS_E_NOAGGREGATION.
    virtual HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* pUnkOuter, REFIID riid,
                                                     void** ppvObject) = 0;
    virtual HRESULT STDMETHODCALLTYPE LockServer(BOOL fLock) = 0;
};

// ------------------------------------------------------------ text: BSTR
STDAPI_(BSTR) SysAllocString(const OLECHAR* psz);
// The length is given, so NUL characters inside the text are kept. A null strIn gives ui zero
// characters to be filled in later.
STDAPI_(BSTR) SysAllocStringLen(const OLECHAR* strIn, UINT ui);
STDAPI_(BSTR) SysAllocStringByteLen(LPCSTR psz, UINT len);
STDAPI_(void) SysFreeString(BSTR bstrString);
// Counts characters, rounding an odd byte count down: 5 bytes give 2. A null string has length 0.
STDAPI_(UINT) SysStringLen(BSTR pbstr);
STDAPI_(UINT) SysStringByteLen(BSTR bstr);

// --------------------------------------------------------------- variants
#define VARIANT_NOVALUEPROP 0x01
#define VARIANT_ALPHABOOL 0x02
#define VARIANT_NOUSEROVERRIDE 0x04
#define VARIANT_LOCALBOOL 0x10

// Sets up a variant without looking at its old content, so it suits fresh memory; use VariantClear
// on one that holds a value, or its string or reference leaks.
STDAPI_(void) VariantInit(VARIANTARG* pvarg);
STDAPI VariantClear(VARIANTARG* pvarg);
STDAPI VariantCopy(VARIANTARG* pvargDest, const VARIANTARG* pvargSrc);
STDAPI VariantChangeType(VARIANTARG* pvargDest, const VARIANTARG* pvarSrc, USHORT wFlags,
                         VARTYPE vt);

// ------------------------------------------------------ code page conversion
// CP_ACP is Windows-1252 here, whatever the process locale says.
#define CP_ACP 0
// The converters treat this as Windows-1252 too, the same as CP_ACP.
#define CP_OEMCP 1
#define CP_UTF8 65001
#define MB_ERR_INVALID_CHARS 0x08
#define WC_NO_BEST_FIT_CHARS 0x400

STDAPI_(int)
WideCharToMultiByte(UINT CodePage, DWORD dwFlags, LPCWCH lpWideCharStr, int cchWideChar,
                    LPSTR lpMultiByteStr, int cbMultiByte, LPCCH lpDefaultChar,
                    LPBOOL lpUsedDefaultChar);
STDAPI_(int)
MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCCH lpMultiByteStr, int cbMultiByte,
                    LPWSTR lpWideCharStr, int cchWideChar);

// ------------------------------------------------------------------- GUIDs
STDAPI CLSIDFromString(LPCOLESTR lpsz, LPCLSID pclsid);
// Takes only the braced form, whereas CLSIDFromString also tries the text as a programmatic
// identifier.
STDAPI IIDFromString(LPCOLESTR lpsz, LPGUID lpiid);
STDAPI_(int) StringFromGUID2(REFGUID rguid, LPOLESTR lpsz, int cchMax);
// The text is allocated here and the caller releases it with CoTaskMemFree.
STDAPI StringFromCLSID(REFCLSID rclsid, LPOLESTR* lplpsz);
STDAPI CLSIDFromProgID(LPCOLESTR lpszProgID, LPCLSID lpclsid);

// ---------------------------------------------------------- task memory
STDAPI_(LPVOID) CoTaskMemAlloc(size_t cb);
STDAPI_(void) CoTaskMemFree(LPVOID pv);

// ----------------------------------------------------------- object creation
enum CLSCTX : DWORD {
    CLSCTX_INPROC_SERVER = 0x1,
    CLSCTX_INPROC_HANDLER = 0x2,
    CLSCTX_LOCAL_SERVER = 0x4,
    CLSCTX_REMOTE_SERVER = 0x10,
    CLSCTX_INPROC = CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER,
    CLSCTX_ALL =
        CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER,
    CLSCTX_SERVER = CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER,
};
enum COINIT : DWORD {
    COINIT_MULTITHREADED = 0x0,
    COINIT_APARTMENTTHREADED = 0x2,
    COINIT_DISABLE_OLE1DDE = 0x4,
};

STDAPI CoInitialize(LPVOID pvReserved);
STDAPI CoInitializeEx(LPVOID pvReserved, DWORD dwCoInit);
// Balances one successful CoInitialize or CoInitializeEx on the same thread. S_FALSE, for a thread
// already initialized, counts as success and needs its own call.
STDAPI_(void) CoUninitialize();
STDAPI CoGetClassObject(REFCLSID rclsid, DWORD dwClsContext, LPVOID pvReserved, REFIID riid,
                        LPVOID* ppv);
STDAPI CoCreateInstance(REFCLSID rclsid, LPUNKNOWN pUnkOuter, DWORD dwClsContext, REFIID riid,
                        LPVOID* ppv);
STDAPI_(void) CoFreeUnusedLibraries();

// The entry points of an in-process class server, as a library defines them.
STDAPI DllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv);
// S_OK allows the library to be unloaded; S_FALSE keeps it while objects or locks remain.
STDAPI DllCanUnloadNow();
STDAPI DllRegisterServer();
STDAPI DllUnregisterServer();

/*
 * Serves an automation object whose methods read, write and delete registry data through the ANSI
 * registry functions. Text arguments pass through AnsiArgument on the way in, and stored strings
 * come back through wideFromAnsi. Registry failures don't become failure statuses: they show as an
 * empty string, a false flag or not at all, while null result pointers, unconvertible data and the
 * overflow case do return a failed HRESULT. The methods share lngLastResult, and because closing
 * the key comes last, it ends up holding the result of that close. Both deleting methods ask
 * regDoes_Key_Exist first and do nothing when it answers false.
 */
#include "registry/registry_class.h"

#include <cstdint>
#include <string>

#include "registry/ansi_text.h"
#include "registry/server.h"

namespace torvane {

namespace {

// A Long root key becomes a key handle by sign extension, as the platform's
// predefined hive values do.
HKEY keyOf(LONG root) {
    // On a 64-bit build the LONG for 0x80000002 is negative and widens to 0xFFFFFFFF80000002,
    // which equals HKEY_LOCAL_MACHINE; zero extension would give a different handle.
    return reinterpret_cast<HKEY>(static_cast<intptr_t>(root));
}

// The text first found in a REG_SZ value must start within the range of a
// 16-bit position; a terminator beyond it is the overflow error.
constexpr long kLastPosition = 32767;

// Overwrites the VARIANT without clearing it, so it must hold nothing that needs freeing. The new
// BSTR belongs to whoever receives the result.
void setEmptyString(VARIANT* result) {
    result->vt = VT_BSTR;
    result->bstrVal = SysAllocString(OLESTR(""));
}

// The value to store, as text: null and empty give "", numbers their text
// form, and a reference is followed to what it refers to.
HRESULT textOfData(VARIANT* data, std::basic_string<OLECHAR>& text) {
    // A loop, because the VARIANT referred to may itself be a reference. Other by-reference kinds
    // are left to VariantChangeType.
    while (data->vt == (VT_VARIANT | VT_BYREF)) {
        if (!data->pvarVal) return E_POINTER;
        data = data->pvarVal;
    }
    // Taken out before the conversion, since VariantChangeType refuses to turn VT_NULL into a
    // string.
    if (data->vt == VT_EMPTY || data->vt == VT_NULL) {
        text.clear();
        return S_OK;
    }
    VARIANT converted;
    VariantInit(&converted);
    // VARIANT_ALPHABOOL makes a Boolean "True" or "False" instead of "-1" or "0". The output goes
    // to a separate VARIANT, so the caller's data stays as it was, and every conversion failure is
    // reported as a type mismatch.
    const HRESULT hr = VariantChangeType(&converted, data, VARIANT_ALPHABOOL, VT_BSTR);
    if (FAILED(hr)) return DISP_E_TYPEMISMATCH;
    // A null BSTR is the empty string.
    if (converted.bstrVal)
        text.assign(converted.bstrVal, SysStringLen(converted.bstrVal));
    else
        text.clear();
    VariantClear(&converted);
    return S_OK;
}

// Removes leading and trailing blanks, U+0020 only.
void trimBlanks(std::basic_string<OLECHAR>& text) {
    const size_t first = text.find_first_not_of(OLECHAR(' '));
    // Empty or all-blank text has no first non-blank, and passing npos to substr would throw.
    if (first == std::basic_string<OLECHAR>::npos) {
        text.clear();
        return;
    }
    // For "  ab " the first non-blank is at 2 and the last at 3, so the length kept is 3 - 2 + 1 =
    // 2.
    text = text.substr(first, text.find_last_not_of(OLECHAR(' ')) - first + 1);
}

}  // namespace

Registry::Registry() {
    server::objectCreated();
}

Registry::~Registry() {
    server::objectDestroyed();
}

// ------------------------------------------------------------------ IUnknown

HRESULT STDMETHODCALLTYPE Registry::QueryInterface(REFIID riid, void** ppvObject) {
    if (!ppvObject) return E_POINTER;
    // The three interfaces form one inheritance chain, so one pointer serves them all, and asking
    // for IUnknown gives the same address each time, as COM identity requires.
    if (riid == IID_IUnknown || riid == IID_IDispatch || riid == IID__Registry) {
        *ppvObject = static_cast<_Registry*>(this);
        AddRef();
        return S_OK;
    }
    *ppvObject = nullptr;
    return E_NOINTERFACE;
}

ULONG STDMETHODCALLTYPE Registry::AddRef() {
    return ++references_;
}

ULONG STDMETHODCALLTYPE Registry::Release() {
    // The count is kept in a local because references_ can't be read once the object has deleted
    // itself.
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
}

// ---------------------------------------------------------------- properties
// The predefined hive values; they touch no registry.

#define TORVANE_HIVE_PROPERTY(name, value)                         \
    HRESULT STDMETHODCALLTYPE Registry::get_##name(LONG* result) { \
        if (!result) return E_POINTER;                             \
        *result = static_cast<LONG>(static_cast<uint32_t>(value)); \
        return S_OK;                                               \
    }

// As a LONG, 0x80000000 is -2147483648; keyOf turns it back into the same handle when a caller
// passes it as a root key.
TORVANE_HIVE_PROPERTY(HKEY_CLASSES_ROOT, 0x80000000u)
TORVANE_HIVE_PROPERTY(HKEY_CURRENT_USER, 0x80000001u)
TORVANE_HIVE_PROPERTY(HKEY_LOCAL_MACHINE, 0x80000002u)
TORVANE_HIVE_PROPERTY(HKEY_USERS, 0x80000003u)
TORVANE_HIVE_PROPERTY(HKEY_PERFORMANCE_DATA, 0x80000004u)
TORVANE_HIVE_PROPERTY(HKEY_CURRENT_CONFIG, 0x80000005u)
TORVANE_HIVE_PROPERTY(HKEY_DYN_DATA, 0x80000006u)

#undef TORVANE_HIVE_PROPERTY

// ------------------------------------------------------------------- methods

HRESULT STDMETHODCALLTYPE Registry::regDoes_Key_Exist(LONG lngRootKey, BSTR strRegKeyPath,
                                                      VARIANT_BOOL* result) {
    if (!result) return E_POINTER;
    // Starts null because the existence test below looks at the handle, and an open that stores
    // nothing must read as "no key".
    HKEY key = nullptr;
    lngLastResult = RegOpenKeyA(keyOf(lngRootKey), AnsiArgument(strRegKeyPath).get(), &key);
    // The handle decides, not the result code.
    const bool exists = key != nullptr;
    lngLastResult = RegCloseKey(key);
    *result = exists ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE Registry::regQuery_A_Key(LONG lngRootKey, BSTR strRegKeyPath,
                                                   BSTR strRegSubKey, VARIANT* result) {
    if (!result) return E_POINTER;
    // Treats the result as uninitialised memory: whatever it held is not freed. It also leaves
    // VT_EMPTY in place for the overflow path.
    VariantInit(result);
    DWORD kind = REG_NONE;
    DWORD size = 0;
    HKEY key = nullptr;
    lngLastResult = RegOpenKeyA(keyOf(lngRootKey), AnsiArgument(strRegKeyPath).get(), &key);
    if (!key) {
        lngLastResult = RegCloseKey(key);
        setEmptyString(result);
        return S_OK;
    }
    // The size query's result is not tested: a failed query leaves the kind
    // at REG_NONE, which reads as "".
    lngLastResult =
        RegQueryValueExA(key, AnsiArgument(strRegSubKey).get(), nullptr, &kind, nullptr, &size);
    HRESULT status = S_OK;
    if (kind == REG_SZ) {
        // A buffer of `size` bytes: that many blanks in the ANSI code page.
        std::string buffer(size, ' ');
        DWORD secondKind = REG_NONE;
        // A copy, because the call overwrites it with the byte count it stored. If the value has
        // grown since the size query, the read fails and the result is "".
        DWORD capacity = size;
        lngLastResult =
            RegQueryValueExA(key, AnsiArgument(strRegSubKey).get(), nullptr, &secondKind,
                             reinterpret_cast<LPBYTE>(&buffer[0]), &capacity);
        if (lngLastResult != ERROR_SUCCESS) {
            setEmptyString(result);
        } else {
            const std::basic_string<OLECHAR> text = wideFromAnsi(buffer.data(), buffer.size());
            // Stored text normally includes its terminator: "abc" in four bytes gives nul = 3 and
            // a BSTR of three characters. Data without a terminator is returned whole.
            const size_t nul = text.find(OLECHAR(0));
            if (nul == std::basic_string<OLECHAR>::npos) {
                result->vt = VT_BSTR;
                result->bstrVal = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
            } else if (static_cast<long>(nul) + 1 > kLastPosition) {
                // Positions count from 1, so nul = 32766 is position 32767 and passes, while nul =
                // 32767 overflows. Only the status is set here, so that control still reaches the
                // close.
                status = CTL_E_OVERFLOW;
            } else {
                result->vt = VT_BSTR;
                result->bstrVal = SysAllocStringLen(text.data(), static_cast<UINT>(nul));
            }
        }
    } else if (kind == REG_DWORD) {
        uint32_t data = 0;
        DWORD capacity = sizeof data;
        lngLastResult = RegQueryValueExA(key, AnsiArgument(strRegSubKey).get(), nullptr, &kind,
                                         reinterpret_cast<LPBYTE>(&data), &capacity);
        if (lngLastResult != ERROR_SUCCESS) {
            setEmptyString(result);
        } else {
            result->vt = VT_I4;
            // VT_I4 is signed, so a stored 0xFFFFFFFF reads as -1.
            result->lVal = static_cast<LONG>(data);
        }
    } else {
        // Other kinds, such as REG_BINARY or REG_EXPAND_SZ, read as "" just like a missing value.
        setEmptyString(result);
    }
    // Closed also when the overflow is reported, so no handle outlives the call.
    lngLastResult = RegCloseKey(key);
    return status;
}

HRESULT STDMETHODCALLTYPE Registry::regCreate_Key_Value(LONG lngRootKey, BSTR strRegKeyPath,
                                                        BSTR strRegSubKey, VARIANT* varRegData) {
    if (!varRegData) return E_POINTER;
    HKEY key = nullptr;
    // Opens the key if it exists and creates it otherwise. This comes before the data is
    // converted, so a call that ends in a type mismatch can still leave a new key behind.
    lngLastResult = RegCreateKeyA(keyOf(lngRootKey), AnsiArgument(strRegKeyPath).get(), &key);
    std::basic_string<OLECHAR> text;
    const HRESULT hr = textOfData(varRegData, text);
    if (SUCCEEDED(hr)) {
        trimBlanks(text);
        // The terminator counts as part of REG_SZ data, so it is added before the size is taken.
        // It must follow the trimming, because trailing blanks in front of it would no longer be
        // at the end.
        text += OLECHAR(0);
        const std::string data = toAnsi(text.data(), text.size());
        // Numbers are stored as text too: 42 becomes the string "42", which regQuery_A_Key later
        // returns as a BSTR, not as a number.
        lngLastResult = RegSetValueExA(key, AnsiArgument(strRegSubKey).get(), 0, REG_SZ,
                                       reinterpret_cast<const BYTE*>(data.data()),
                                       static_cast<DWORD>(data.size()));
    }
    lngLastResult = RegCloseKey(key);
    return hr;
}

HRESULT STDMETHODCALLTYPE Registry::regCreate_A_Key(LONG lngRootKey, BSTR strRegKeyPath,
                                                    VARIANT* result) {
    if (!result) return E_POINTER;
    VariantInit(result);
    HKEY key = nullptr;
    lngLastResult = RegCreateKeyA(keyOf(lngRootKey), AnsiArgument(strRegKeyPath).get(), &key);
    lngLastResult = RegCloseKey(key);
    // Gives S_OK with an empty VARIANT whether the key was created, was already there or was
    // refused.
    return S_OK;
}

// Removes a value, not a key: strRegSubKey names the value passed to RegDeleteValueA. The result
// stays VT_EMPTY whether or not the value existed.
HRESULT STDMETHODCALLTYPE Registry::regDelete_Sub_Key(LONG lngRootKey, BSTR strRegKeyPath,
                                                      BSTR strRegSubKey, VARIANT* result) {
    if (!result) return E_POINTER;
    VariantInit(result);
    VARIANT_BOOL exists = VARIANT_FALSE;
    // Through the interface, as any caller would.
    _Registry* self = this;
    HRESULT hr = self->regDoes_Key_Exist(lngRootKey, strRegKeyPath, &exists);
    if (FAILED(hr) || !exists) return hr;
    HKEY key = nullptr;
    lngLastResult = RegOpenKeyA(keyOf(lngRootKey), AnsiArgument(strRegKeyPath).get(), &key);
    lngLastResult = RegDeleteValueA(key, AnsiArgument(strRegSubKey).get());
    lngLastResult = RegCloseKey(key);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE Registry::regDelete_A_Key(LONG lngRootKey, BSTR strRegKeyPath,
                                                    BSTR strRegKeyName, VARIANT_BOOL* result) {
    if (!result) return E_POINTER;
    *result = VARIANT_FALSE;
    VARIANT_BOOL exists = VARIANT_FALSE;
    _Registry* self = this;
    HRESULT hr = self->regDoes_Key_Exist(lngRootKey, strRegKeyPath, &exists);
    if (FAILED(hr) || !exists) return hr;
    HKEY key = nullptr;
    lngLastResult = RegOpenKeyA(keyOf(lngRootKey), AnsiArgument(strRegKeyPath).get(), &key);
    // The name is relative to the key just opened. RegDeleteKeyA refuses a key that still has
    // subkeys, and the method then answers false.
    lngLastResult = RegDeleteKeyA(key, AnsiArgument(strRegKeyName).get());
    // Recorded now because the close overwrites lngLastResult.
    const bool deleted = lngLastResult == ERROR_SUCCESS;
    lngLastResult = RegCloseKey(key);
    *result = deleted ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

}  // namespace torvane

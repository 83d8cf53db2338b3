// Late binding: members and their parameters found by name, and calls with
// positional and named arguments whose kinds are coerced to the parameters'.
#include <cstddef>

#include "registry/registry_class.h"

namespace torvane {

namespace {

// Decides what coerce does: Long and String arguments are converted into a VARIANT the call owns,
// while a Variant is passed on as the caller's own.
enum class ParamKind { Long, String, Variant };

// A parameter's place in its array is also its dispatch identifier for named arguments, so the
// order must follow the method's signature.
struct Param {
    const OLECHAR* name;
    ParamKind kind;
};

// paramCount must equal the length of params and not exceed kMostParams, because Invoke indexes
// fixed arrays with it. Properties have a null list and a count of 0.
struct Member {
    DISPID id;
    const OLECHAR* name;
    bool property;
    const Param* params;
    UINT paramCount;
};

constexpr Param kKeyPath[] = {{OLESTR("lngRootKey"), ParamKind::Long},
                              {OLESTR("strRegKeyPath"), ParamKind::String}};
constexpr Param kValue[] = {{OLESTR("lngRootKey"), ParamKind::Long},
                            {OLESTR("strRegKeyPath"), ParamKind::String},
                            {OLESTR("strRegSubKey"), ParamKind::String}};
constexpr Param kValueData[] = {{OLESTR("lngRootKey"), ParamKind::Long},
                                {OLESTR("strRegKeyPath"), ParamKind::String},
                                {OLESTR("strRegSubKey"), ParamKind::String},
                                {OLESTR("varRegData"), ParamKind::Variant}};
// Differs from kValue only in the third name, which matters to callers that pass it as a named
// argument.
constexpr Param kSubkey[] = {{OLESTR("lngRootKey"), ParamKind::Long},
                             {OLESTR("strRegKeyPath"), ParamKind::String},
                             {OLESTR("strRegKeyName"), ParamKind::String}};

// GetIDsOfNames and Invoke both work from this table. A new member needs an entry here and a case
// in Invoke's switch; without the case, calls end in DISP_E_MEMBERNOTFOUND.
constexpr Member kMembers[] = {
    {kDispHkeyClassesRoot, OLESTR("HKEY_CLASSES_ROOT"), true, nullptr, 0},
    {kDispHkeyCurrentUser, OLESTR("HKEY_CURRENT_USER"), true, nullptr, 0},
    {kDispHkeyLocalMachine, OLESTR("HKEY_LOCAL_MACHINE"), true, nullptr, 0},
    {kDispHkeyUsers, OLESTR("HKEY_USERS"), true, nullptr, 0},
    {kDispHkeyPerformanceData, OLESTR("HKEY_PERFORMANCE_DATA"), true, nullptr, 0},
    {kDispHkeyCurrentConfig, OLESTR("HKEY_CURRENT_CONFIG"), true, nullptr, 0},
    {kDispHkeyDynData, OLESTR("HKEY_DYN_DATA"), true, nullptr, 0},
    {kDispRegDeleteSubKey, OLESTR("regDelete_Sub_Key"), false, kValue, 3},
    {kDispRegDoesKeyExist, OLESTR("regDoes_Key_Exist"), false, kKeyPath, 2},
    {kDispRegQueryAKey, OLESTR("regQuery_A_Key"), false, kValue, 3},
    {kDispRegCreateKeyValue, OLESTR("regCreate_Key_Value"), false, kValueData, 4},
    {kDispRegCreateAKey, OLESTR("regCreate_A_Key"), false, kKeyPath, 2},
    {kDispRegDeleteAKey, OLESTR("regDelete_A_Key"), false, kSubkey, 3},
};

// The length of kValueData, the longest list. Raising it means extending the initialiser of source
// in Invoke as well, since elements left out would start at 0, a valid argument index, instead of
// -1.
constexpr UINT kMostParams = 4;

// Folds ASCII letters only, which is enough for the names in the tables: 'K' (75) becomes 'k'
// (107).
OLECHAR folded(OLECHAR c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<OLECHAR>(c + 32) : c;
}

// Automation names compare without regard to case.
bool sameName(const OLECHAR* a, const OLECHAR* b) {
    if (!a || !b) return false;
    for (; *a && *b; ++a, ++b)
        if (folded(*a) != folded(*b)) return false;
    // The loop stops when either name ends, so they match only if both have ended; "HKEY_USER"
    // does not match "HKEY_USERS".
    return *a == *b;
}

const Member* memberById(DISPID id) {
    for (const Member& m : kMembers)
        if (m.id == id) return &m;
    return nullptr;
}

// One argument, made into the parameter's kind; owns any text it made.
struct Argument {
    // The destructor clears value on every way out of Invoke, even for arguments not yet
    // converted, so it must start as a valid empty VARIANT. Copying is deleted because two copies
    // would free the same BSTR.
    Argument() { VariantInit(&value); }
    Argument(const Argument&) = delete;
    Argument& operator=(const Argument&) = delete;
    ~Argument() { VariantClear(&value); }
    VARIANT value;
    VARIANT* variant = nullptr;  // for a Variant parameter: the caller's own
};

// Automation callers mark an argument left out in the middle of a list with this error value, so a
// filled slot may still mean "not given".
bool isMissing(const VARIANT& v) {
    return v.vt == VT_ERROR && v.scode == DISP_E_PARAMNOTFOUND;
}

// Conversions write to out.value and leave the caller's argument unchanged; the text "5" given for
// a Long becomes 5. A failed conversion returns the code of VariantChangeType.
HRESULT coerce(VARIANT& given, ParamKind kind, Argument& out) {
    switch (kind) {
        case ParamKind::Long:
            return VariantChangeType(&out.value, &given, 0, VT_I4);
        case ParamKind::String:
            return VariantChangeType(&out.value, &given, 0, VT_BSTR);
        case ParamKind::Variant:
            // Removes one level of reference; textOfData follows further ones. The pointer is
            // borrowed, so Argument does not free what it points to.
            out.variant = given.vt == (VT_VARIANT | VT_BYREF) ? given.pvarVal : &given;
            return out.variant ? S_OK : DISP_E_TYPEMISMATCH;
    }
    return DISP_E_TYPEMISMATCH;
}

// Moves a member's failure into the EXCEPINFO and returns DISP_E_EXCEPTION, which tells the caller
// to look there. Without an EXCEPINFO the failure itself is returned. The two strings become the
// caller's to free.
HRESULT fillException(EXCEPINFO* info, HRESULT failure) {
    if (!info) return failure;
    *info = EXCEPINFO{};
    info->scode = failure;
    info->bstrSource = SysAllocString(OLESTR("QuennelRegistryEditor.Registry"));
    const OLECHAR* description = failure == CTL_E_OVERFLOW        ? OLESTR("Overflow")
                                 : failure == DISP_E_TYPEMISMATCH ? OLESTR("Type mismatch")
                                                                  : OLESTR("Automation error");
    info->bstrDescription = SysAllocString(description);
    return DISP_E_EXCEPTION;
}

}  // namespace

HRESULT STDMETHODCALLTYPE Registry::GetIDsOfNames(REFIID riid, LPOLESTR* rgszNames, UINT cNames,
                                                  LCID, DISPID* rgDispId) {
    if (riid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
    if (!rgszNames || !rgDispId || cNames == 0) return E_INVALIDARG;
    const Member* member = nullptr;
    // The first name is the member; the names after it are looked up among that member's
    // parameters.
    for (const Member& m : kMembers)
        if (sameName(rgszNames[0], m.name)) member = &m;
    if (!member) {
        for (UINT i = 0; i < cNames; ++i) rgDispId[i] = DISPID_UNKNOWN;
        return DISP_E_UNKNOWNNAME;
    }
    rgDispId[0] = member->id;
    HRESULT hr = S_OK;
    // An unknown parameter name doesn't end the loop, so the others are still resolved. For
    // regQuery_A_Key, "strRegSubKey" gives 2.
    for (UINT i = 1; i < cNames; ++i) {
        rgDispId[i] = DISPID_UNKNOWN;
        // A parameter's identifier is its position in the member's list.
        for (UINT p = 0; p < member->paramCount; ++p)
            if (sameName(rgszNames[i], member->params[p].name))
                rgDispId[i] = static_cast<DISPID>(p);
        if (rgDispId[i] == DISPID_UNKNOWN) hr = DISP_E_UNKNOWNNAME;
    }
    return hr;
}

HRESULT STDMETHODCALLTYPE Registry::Invoke(DISPID dispIdMember, REFIID riid, LCID, WORD wFlags,
                                           DISPPARAMS* pDispParams, VARIANT* pVarResult,
                                           EXCEPINFO* pExcepInfo, UINT* puArgErr) {
    if (riid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
    const Member* member = memberById(dispIdMember);
    if (!member) return DISP_E_MEMBERNOTFOUND;
    // Every member is read-only; a property is got, a method called (a caller
    // wanting the result may say both).
    if ((wFlags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) ||
        !(wFlags & (DISPATCH_METHOD | DISPATCH_PROPERTYGET)))
        return DISP_E_MEMBERNOTFOUND;
    if (!pDispParams) return E_INVALIDARG;
    const DISPPARAMS& params = *pDispParams;
    // These checks come before any indexing. Having no more named arguments than arguments also
    // keeps the subtraction for positional from wrapping round.
    if (params.cNamedArgs > params.cArgs || (params.cArgs > 0 && !params.rgvarg) ||
        (params.cNamedArgs > 0 && !params.rgdispidNamedArgs))
        return E_INVALIDARG;
    if (params.cArgs > member->paramCount) return DISP_E_BADPARAMCOUNT;

    // Which caller argument (index into rgvarg, which runs last to first)
    // goes to which parameter.
    int source[kMostParams] = {-1, -1, -1, -1};
    // Named arguments fill the front of rgvarg, so i indexes both arrays.
    for (UINT i = 0; i < params.cNamedArgs; ++i) {
        const DISPID p = params.rgdispidNamedArgs[i];
        // Refuses an identifier outside the member's list and a parameter named twice. The range
        // tests must come first, since p then indexes source.
        if (p < 0 || static_cast<UINT>(p) >= member->paramCount || source[p] >= 0) {
            if (puArgErr) *puArgErr = i;
            return DISP_E_PARAMNOTFOUND;
        }
        source[p] = static_cast<int>(i);
    }
    const UINT positional = params.cArgs - params.cNamedArgs;
    for (UINT p = 0; p < positional; ++p) {
        // With three arguments of which one is named, rgvarg[0] is the named one, and parameters 0
        // and 1 take indexes 2 and 1.
        const UINT index = params.cArgs - 1 - p;
        // The parameter was already filled by name, so a positional argument for it is one too
        // many.
        if (source[p] >= 0) {
            if (puArgErr) *puArgErr = index;
            return DISP_E_PARAMNOTFOUND;
        }
        source[p] = static_cast<int>(index);
    }
    // Declared at function level so that the converted strings outlive the member call that uses
    // them.
    Argument args[kMostParams];
    // Every parameter is required. This pass runs before any conversion, so a missing argument is
    // reported ahead of a type mismatch. Too few arguments without named ones is a bad count;
    // other gaps are "not optional".
    for (UINT p = 0; p < member->paramCount; ++p) {
        if (source[p] < 0 || isMissing(params.rgvarg[source[p]]))
            return params.cNamedArgs == 0 && source[p] < 0 ? DISP_E_BADPARAMCOUNT
                                                           : DISP_E_PARAMNOTOPTIONAL;
    }
    for (UINT p = 0; p < member->paramCount; ++p) {
        const HRESULT hr = coerce(params.rgvarg[source[p]], member->params[p].kind, args[p]);
        if (FAILED(hr)) {
            // Reports the index in rgvarg, not the parameter's position.
            if (puArgErr) *puArgErr = static_cast<UINT>(source[p]);
            return hr;
        }
    }

    // Members fill locals, not pVarResult, so a failed call leaves the caller's VARIANT untouched.
    VARIANT result;
    VariantInit(&result);
    HRESULT hr = S_OK;
    LONG number = 0;
    VARIANT_BOOL flag = VARIANT_FALSE;
    _Registry* self = this;
    switch (member->id) {
        case kDispHkeyClassesRoot:
            hr = self->get_HKEY_CLASSES_ROOT(&number);
            break;
        case kDispHkeyCurrentUser:
            hr = self->get_HKEY_CURRENT_USER(&number);
            break;
        case kDispHkeyLocalMachine:
            hr = self->get_HKEY_LOCAL_MACHINE(&number);
            break;
        case kDispHkeyUsers:
            hr = self->get_HKEY_USERS(&number);
            break;
        case kDispHkeyPerformanceData:
            hr = self->get_HKEY_PERFORMANCE_DATA(&number);
            break;
        case kDispHkeyCurrentConfig:
            hr = self->get_HKEY_CURRENT_CONFIG(&number);
            break;
        case kDispHkeyDynData:
            hr = self->get_HKEY_DYN_DATA(&number);
            break;
        case kDispRegDeleteSubKey:
            hr = self->regDelete_Sub_Key(args[0].value.lVal, args[1].value.bstrVal,
                                         args[2].value.bstrVal, &result);
            break;
        case kDispRegDoesKeyExist:
            hr = self->regDoes_Key_Exist(args[0].value.lVal, args[1].value.bstrVal, &flag);
            break;
        case kDispRegQueryAKey:
            hr = self->regQuery_A_Key(args[0].value.lVal, args[1].value.bstrVal,
                                      args[2].value.bstrVal, &result);
            break;
        // This member has no result: varRegData is input, and result stays VT_EMPTY.
        case kDispRegCreateKeyValue:
            hr = self->regCreate_Key_Value(args[0].value.lVal, args[1].value.bstrVal,
                                           args[2].value.bstrVal, args[3].variant);
            break;
        case kDispRegCreateAKey:
            hr = self->regCreate_A_Key(args[0].value.lVal, args[1].value.bstrVal, &result);
            break;
        case kDispRegDeleteAKey:
            hr = self->regDelete_A_Key(args[0].value.lVal, args[1].value.bstrVal,
                                       args[2].value.bstrVal, &flag);
            break;
        default:
            return DISP_E_MEMBERNOTFOUND;
    }
    if (FAILED(hr)) {
        VariantClear(&result);
        return fillException(pExcepInfo, hr);
    }
    // The properties and the two Boolean members returned plain values, which are wrapped here;
    // the other members left their answer in result or nothing.
    if (member->property) {
        result.vt = VT_I4;
        result.lVal = number;
    } else if (member->id == kDispRegDoesKeyExist || member->id == kDispRegDeleteAKey) {
        result.vt = VT_BOOL;
        result.boolVal = flag;
    }
    if (pVarResult) {
        // Old content is not freed. The plain copy that follows hands any BSTR over to the caller,
        // so result must not be cleared on this path.
        VariantInit(pVarResult);
        *pVarResult = result;
    } else {
        // Nobody takes the result, so a string from regQuery_A_Key is freed here.
        VariantClear(&result);
    }
    return S_OK;
}

}  // namespace torvane

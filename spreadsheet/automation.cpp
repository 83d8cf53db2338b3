/*
 * Implements the IDispatch plumbing shared by the spreadsheet's automation objects. A client asks
 * GetIDsOfNames for a member's id and passes it to Invoke, which checks the raw parameters, wraps
 * them in a Call and hands them to the object's own call method. That method reads its arguments
 * through Call, which coerces them and reports bad ones by throwing. Invoke turns the exceptions
 * it catches into COM results, and reference counting decides when an object is deleted.
 */
#include "spreadsheet/automation.h"

#include <new>
#include <utility>

namespace torvane::spreadsheet {

namespace {

// Counts the existing objects of all kinds; atomic, so objects may come and go on different
// threads.
std::atomic<long> live{0};

// The source of every error, naming what the user has to look at.
constexpr const char16_t* kSource = u"Spreadsheet (LibreOffice Calc)";

// Folds ASCII letters only, so matching does not depend on the locale.
char16_t folded(char16_t c) {
    return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c;
}

bool sameName(const OLECHAR* a, const char16_t* b) {
    if (!a) return false;
    for (; *a && *b; ++a, ++b)
        if (folded(*a) != folded(*b)) return false;
    // True only if both names ended together: "Val" against "Value" stops at the terminator and
    // compares it with 'u'.
    return *a == *b;
}

// A variant made by a coercion, cleared however the caller leaves.
struct Coerced {
    // VariantClear needs an initialised variant, even when the coercion fails.
    Coerced() { VariantInit(&v); }
    ~Coerced() { VariantClear(&v); }
    Coerced(const Coerced&) = delete;
    Coerced& operator=(const Coerced&) = delete;
    VARIANT v;
};

std::u16string textOf(const VARIANT& given, const char* what) {
    Coerced text;
    if (given.vt == VT_NULL || FAILED(VariantChangeType(&text.v, &given, 0, VT_BSTR)))
        fail(DISP_E_TYPEMISMATCH, std::string(what) + " must be text.");
    // Uses the stored length, so zero characters inside the string are kept.
    return std::u16string(text.v.bstrVal, SysStringLen(text.v.bstrVal));
}

// The real status goes into scode, while the return value tells the client to look at info. The
// strings allocated here become the client's to free. A client that passes no info gets the return
// value alone.
HRESULT exception(EXCEPINFO* info, HRESULT status, const std::string& description) {
    if (info) {
        *info = EXCEPINFO{};
        info->scode = status;
        info->bstrSource = SysAllocString(reinterpret_cast<const OLECHAR*>(kSource));
        // An office message may carry any character: descriptions are UTF-8.
        std::u16string wide = u"The spreadsheet office reported an error.";
        // The first call measures and the second fills. An empty description measures 0 and leaves
        // the general sentence in place.
        const int n = MultiByteToWideChar(CP_UTF8, 0, description.data(),
                                          static_cast<int>(description.size()), nullptr, 0);
        if (n > 0) {
            wide.assign(static_cast<std::size_t>(n), u'\0');
            MultiByteToWideChar(CP_UTF8, 0, description.data(),
                                static_cast<int>(description.size()), wide.data(), n);
        }
        info->bstrDescription = SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
    }
    return DISP_E_EXCEPTION;
}

}  // namespace

void fail(HRESULT status, std::string description) {
    throw AutomationError{status, std::move(description)};
}

// ------------------------------------------------------------------- Call

Call::Call(WORD flags, const DISPPARAMS& params) {
    // Separates an assigned value from the ordinary arguments and puts those into call order.
    // Cells(2, 3) = "x" arrives as "x", 3, 2: valueAt is 0 and arguments_ becomes 2, 3. Without an
    // assignment valueAt stays at cArgs, an index no argument has. Only pointers are kept, so the
    // client's array must outlive the Call.
    UINT valueAt = params.cArgs;
    if (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) {
        if (params.cArgs == 0) fail(DISP_E_BADPARAMCOUNT, "An assignment needs a value.");
        valueAt = 0;
        // Named arguments lie at the front of rgvarg, so a position among the names is also the
        // position of the value.
        for (UINT i = 0; i < params.cNamedArgs; ++i)
            if (params.rgdispidNamedArgs[i] == DISPID_PROPERTYPUT) valueAt = i;
        value_ = &params.rgvarg[valueAt];
    }
    // rgvarg holds the arguments last first.
    for (UINT i = params.cArgs; i-- > 0;)
        if (i != valueAt) arguments_.push_back(&params.rgvarg[i]);
}

long Call::integer(std::size_t index, const char* what) const {
    if (index >= arguments_.size())
        fail(DISP_E_PARAMNOTOPTIONAL, std::string(what) + " is missing.");
    Coerced number;
    // Coercion also accepts numeric text and fractions: "5" gives 5 and 2.6 gives 3. The failure
    // code is passed on, so overflow stays distinct from a wrong type.
    const HRESULT hr = VariantChangeType(&number.v, arguments_[index], 0, VT_I4);
    if (FAILED(hr)) fail(hr, std::string(what) + " must be a whole number.");
    return number.v.lVal;
}

std::u16string Call::text(std::size_t index, const char* what) const {
    if (index >= arguments_.size())
        fail(DISP_E_PARAMNOTOPTIONAL, std::string(what) + " is missing.");
    return textOf(*arguments_[index], what);
}

// Valid only for an assignment, since value_ is set by the constructor in that case alone; the
// same holds for valueFlag.
std::u16string Call::valueText(const char* what) const {
    return textOf(*value_, what);
}

bool Call::valueFlag(const char* what) const {
    Coerced flag;
    if (FAILED(VariantChangeType(&flag.v, value_, 0, VT_BOOL)))
        fail(DISP_E_TYPEMISMATCH, std::string(what) + " must be True or False.");
    // Automation's True is -1, so the test is against False and not for 1.
    return flag.v.boolVal != VARIANT_FALSE;
}

// --------------------------------------------------------- DispatchObject

DispatchObject::DispatchObject(std::shared_ptr<Workspace> workspace)
    : workspace_(std::move(workspace)) {
    ++live;
}

DispatchObject::~DispatchObject() {
    --live;
}

long DispatchObject::liveObjects() {
    return live.load();
}

HRESULT STDMETHODCALLTYPE DispatchObject::QueryInterface(REFIID riid, void** ppvObject) {
    if (!ppvObject) return E_POINTER;
    // Both interfaces give the same pointer, as COM's identity rule asks.
    if (riid == IID_IUnknown || riid == IID_IDispatch) {
        *ppvObject = static_cast<IDispatch*>(this);
        AddRef();
        return S_OK;
    }
    *ppvObject = nullptr;
    return E_NOINTERFACE;
}

ULONG STDMETHODCALLTYPE DispatchObject::AddRef() {
    return ++references_;
}

ULONG STDMETHODCALLTYPE DispatchObject::Release() {
    // The count is kept in a local because the object may be gone before the return.
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
}

HRESULT STDMETHODCALLTYPE DispatchObject::GetTypeInfoCount(UINT* pctinfo) {
    if (!pctinfo) return E_POINTER;
    *pctinfo = 0;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE DispatchObject::GetTypeInfo(UINT, LCID, ITypeInfo** ppTInfo) {
    if (ppTInfo) *ppTInfo = nullptr;
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE DispatchObject::GetIDsOfNames(REFIID riid, LPOLESTR* rgszNames,
                                                        UINT cNames, LCID, DISPID* rgDispId) {
    if (riid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
    if (!rgszNames || !rgDispId || cNames == 0) return E_INVALIDARG;
    // Every slot is filled first, so names after the first stay unknown, as the interface
    // requires.
    for (UINT i = 0; i < cNames; ++i) rgDispId[i] = DISPID_UNKNOWN;
    for (const Member& m : members())
        if (sameName(rgszNames[0], m.name)) rgDispId[0] = m.id;
    // No member takes named arguments.
    return rgDispId[0] == DISPID_UNKNOWN || cNames > 1 ? DISP_E_UNKNOWNNAME : S_OK;
}

const DispatchObject::Member* DispatchObject::member(DISPID id) const {
    for (const Member& m : members())
        if (m.id == id) return &m;
    return nullptr;
}

// Checks come first, then the call, then the result. The member writes to a local variant, so the
// client's variant is untouched on failure.
HRESULT STDMETHODCALLTYPE DispatchObject::Invoke(DISPID dispIdMember, REFIID riid, LCID,
                                                 WORD wFlags, DISPPARAMS* pDispParams,
                                                 VARIANT* pVarResult, EXCEPINFO* pExcepInfo,
                                                 UINT*) {
    if (riid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
    const Member* m = member(dispIdMember);
    if (!m) return DISP_E_MEMBERNOTFOUND;
    // Stands in for a null parameter block, so the rest needs no null test.
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    const DISPPARAMS& params = pDispParams ? *pDispParams : none;
    // Call indexes both arrays without checks of its own and relies on these.
    if (params.cNamedArgs > params.cArgs || (params.cArgs > 0 && !params.rgvarg) ||
        (params.cNamedArgs > 0 && !params.rgdispidNamedArgs))
        return E_INVALIDARG;
    for (UINT i = 0; i < params.cNamedArgs; ++i)
        if (params.rgdispidNamedArgs[i] != DISPID_PROPERTYPUT) return DISP_E_NONAMEDARGS;

    VARIANT result;
    VariantInit(&result);
    try {
        // Inside the try because the constructor itself throws when an assignment has no value.
        const Call call(wFlags, params);
        if (!m->keepsPending) workspace_->beforeCall();
        // The this-> is needed: the local named call hides the method.
        this->call(m->id, call, result);
    } catch (const AutomationError& error) {
        // Frees whatever the member had stored before it threw, such as a string or an object
        // reference.
        VariantClear(&result);
        return exception(pExcepInfo, error.status, error.description);
    } catch (const OfficeError& error) {
        VariantClear(&result);
        return exception(pExcepInfo, E_FAIL, error.what());
    } catch (const std::bad_alloc&) {
        VariantClear(&result);
        return E_OUTOFMEMORY;
    }
    if (pVarResult) {
        // Initialised, not cleared, because the client's variant may hold garbage. The copy then
        // hands over ownership, so result must not be cleared on this path.
        VariantInit(pVarResult);
        *pVarResult = result;
    } else {
        // With no one to take the result, its string or object would leak.
        VariantClear(&result);
    }
    return S_OK;
}

// Adds no reference: the one the caller holds passes to the variant, and clearing the variant
// releases it.
void DispatchObject::returnObject(VARIANT& result, DispatchObject* object) {
    result.vt = VT_DISPATCH;
    result.pdispVal = object;
}

}  // namespace torvane::spreadsheet

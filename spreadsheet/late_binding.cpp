/*
 * Turns a call by member name into GetIDsOfNames followed by Invoke, and each failure into a
 * thrown RaisedError. The four public calls all go through invoke and differ in the kind they
 * pass; getObject and callObject then send the result through objectOf, while call and put drop
 * it. The AutoValue makers build the arguments, which stay owned by the caller's list for the
 * whole call. The member's number is asked for anew on each call, so nothing is kept between
 * calls.
 */
#include "spreadsheet/late_binding.h"

#include <iterator>
#include <limits>
#include <new>
#include <string>
#include <vector>

#include "text/unicode.h"
#include "settings/com_support.h"

namespace torvane {

namespace {

// The name must be non-null and end in a nul, since the view measures its length.
std::string nameOf(const OLECHAR* member) {
    std::u16string_view wide(reinterpret_cast<const char16_t*>(member));
    return text::utf16ToUtf8(wide);
}

RaisedError noSuchMember(const OLECHAR* member) {
    return kMemberNotSupported.error(std::string(kMemberNotSupported.description) + ": " +
                                     nameOf(member));
}

// The exception an object reports through DISP_E_EXCEPTION, freed with its
// owner.
class ExceptionInfo {
  public:
    // Starts zeroed because the destructor frees the three strings even when Invoke never filled
    // them; SysFreeString accepts null.
    ExceptionInfo() : info_{} {}
    ~ExceptionInfo() {
        SysFreeString(info_.bstrSource);
        SysFreeString(info_.bstrDescription);
        SysFreeString(info_.bstrHelpFile);
    }
    ExceptionInfo(const ExceptionInfo&) = delete;
    ExceptionInfo& operator=(const ExceptionInfo&) = delete;
    EXCEPINFO* get() { return &info_; }

    // The error as a caller raises it: the object's own number, source and
    // description. An object that leaves out the source or the description
    // still yields an error a user can act on.
    RaisedError error(const std::string& member) {
        // An object may put off filling the fields until this function is called, so it has to run
        // before any of them is read.
        if (info_.pfnDeferredFillIn) info_.pfnDeferredFillIn(&info_);
        // scode wins, then wCode made into a status: a wCode of 1004 (0x3EC) gives 0x800A03EC.
        // With both zero the plain DISP_E_EXCEPTION remains.
        const HRESULT code = info_.scode != 0   ? info_.scode
                             : info_.wCode != 0 ? MAKE_HRESULT(1, FACILITY_CONTROL, info_.wCode)
                                                : DISP_E_EXCEPTION;
        // Supplies the number in every case, and the source and description only where the object
        // left them empty.
        const RaisedError numbered =
            errorFromStatus(code, kRunTimeSource, "The spreadsheet application's " + member);
        std::string source = bstrToUtf8(info_.bstrSource);
        std::string description = bstrToUtf8(info_.bstrDescription);
        if (source.empty()) source = numbered.source();
        if (description.empty()) description = numbered.description();
        return RaisedError(numbered.number(), std::move(source), std::move(description),
                           bstrToUtf8(info_.bstrHelpFile),
                           static_cast<int32_t>(info_.dwHelpContext));
    }

  private:
    EXCEPINFO info_;
};

AutoValue invoke(IDispatch* object, const OLECHAR* member, WORD kind, Args args) {
    if (!object) throw kObjectVariableNotSet.error();
    DISPID id = DISPID_UNKNOWN;
    auto* name = const_cast<LPOLESTR>(member);
    HRESULT status = object->GetIDsOfNames(IID_NULL, &name, 1, LOCALE_USER_DEFAULT, &id);
    if (status == DISP_E_UNKNOWNNAME) throw noSuchMember(member);
    checkStatus(status, kRunTimeSource, "The spreadsheet application's " + nameOf(member));

    // The arguments travel last to first; the value of an assignment is the
    // last argument and goes first, named as the value put.
    std::vector<VARIANT> reversed;
    // These are shallow copies: the strings still belong to `args`, so the vector must not clear
    // them. For a put with 2, 3 and "x" the array is "x", 3, 2, with cArgs 3 and cNamedArgs 1, the
    // single name applying to the first element, "x".
    reversed.reserve(args.size());
    for (auto it = std::rbegin(args); it != std::rend(args); ++it) reversed.push_back(it->value());
    DISPID valueName = DISPID_PROPERTYPUT;
    DISPPARAMS params{};
    params.rgvarg = reversed.data();
    params.cArgs = static_cast<UINT>(reversed.size());
    if (kind == DISPATCH_PROPERTYPUT) {
        params.rgdispidNamedArgs = &valueName;
        params.cNamedArgs = 1;
    }

    AutoValue result;
    ExceptionInfo exception;
    UINT badArgument = 0;
    status = object->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, kind, &params,
                            kind == DISPATCH_PROPERTYPUT ? nullptr : result.out(), exception.get(),
                            &badArgument);
    // Tested before the general check, since only this status comes with details in `exception`;
    // they are copied into the error before unwinding frees them.
    if (status == DISP_E_EXCEPTION) throw exception.error(nameOf(member));
    if (status == DISP_E_MEMBERNOTFOUND) throw noSuchMember(member);
    checkStatus(status, kRunTimeSource, "The spreadsheet application's " + nameOf(member));
    return result;
}

// Returns exactly one reference of its own. The variant releases its reference when `result` goes,
// so a VT_DISPATCH object needs the AddRef, while QueryInterface already returns a counted one.
DispatchRef objectOf(AutoValue result, const OLECHAR* member) {
    const VARIANT& v = result.value();
    IDispatch* object = nullptr;
    if (v.vt == VT_DISPATCH && v.pdispVal) {
        object = v.pdispVal;
        object->AddRef();
    } else if (v.vt == VT_UNKNOWN && v.punkVal) {
        v.punkVal->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&object));
    }
    // Reached for an empty or non-object result, a null pointer, and an object without IDispatch.
    if (!object) {
        throw kObjectRequired.error(std::string(kObjectRequired.description) +
                                    ": the spreadsheet application's " + nameOf(member) +
                                    " gave no object");
    }
    return DispatchRef::adopt(object);
}

}  // namespace

AutoValue AutoValue::i2(int16_t number) {
    AutoValue v;
    v.value_.vt = VT_I2;
    v.value_.iVal = number;
    return v;
}

AutoValue AutoValue::i4(int32_t number) {
    AutoValue v;
    v.value_.vt = VT_I4;
    v.value_.lVal = number;
    return v;
}

AutoValue AutoValue::index(int32_t number) {
    // 32767 still travels as VT_I2; 32768 becomes VT_I4.
    if (number >= std::numeric_limits<int16_t>::min() &&
        number <= std::numeric_limits<int16_t>::max())
        return i2(static_cast<int16_t>(number));
    return i4(number);
}

AutoValue AutoValue::text(std::string_view utf8) {
    const std::u16string wide = text::utf8ToUtf16(utf8);
    AutoValue v;
    // The length is passed explicitly, so nuls inside the text survive and an empty text becomes
    // an allocated empty string. The type is set only after the allocation has succeeded; until
    // then the destructor sees an empty variant.
    v.value_.bstrVal = SysAllocStringLen(reinterpret_cast<const OLECHAR*>(wide.data()),
                                         static_cast<UINT>(wide.size()));
    if (!v.value_.bstrVal) throw std::bad_alloc();
    v.value_.vt = VT_BSTR;
    return v;
}

AutoValue AutoValue::boolean(bool value) {
    AutoValue v;
    v.value_.vt = VT_BOOL;
    // VARIANT_TRUE is -1, not 1, so a plain conversion from bool would not do.
    v.value_.boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
    return v;
}

DispatchRef getObject(IDispatch* object, const OLECHAR* member, Args args) {
    return objectOf(invoke(object, member, DISPATCH_PROPERTYGET, args), member);
}

DispatchRef callObject(IDispatch* object, const OLECHAR* member, Args args) {
    return objectOf(invoke(object, member, DISPATCH_METHOD, args), member);
}

void call(IDispatch* object, const OLECHAR* member, Args args) {
    invoke(object, member, DISPATCH_METHOD, args);
}

// `args` must hold at least the value assigned, because invoke declares one named argument for
// every put.
void put(IDispatch* object, const OLECHAR* member, Args args) {
    invoke(object, member, DISPATCH_PROPERTYPUT, args);
}

}  // namespace torvane

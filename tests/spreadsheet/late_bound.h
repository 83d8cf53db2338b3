// Calls by name, as a late-bound caller makes them: GetIDsOfNames, then
// Invoke with the arguments (given first first) and, for an assignment, the
// value as the named DISPID_PROPERTYPUT argument.
#pragma once

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "platform/win32.h"

namespace torvane::test {

// Owns one VARIANT: VariantClear frees its string or releases its object, and copying goes through
// VariantCopy so that two Variants never free the same string.
class Variant {
  public:
    Variant() { VariantInit(&v_); }
    ~Variant() { VariantClear(&v_); }
    Variant(const Variant& other) {
        // VariantCopy clears its destination first, so v_ must already be a valid empty VARIANT.
        VariantInit(&v_);
        VariantCopy(&v_, &other.v_);
    }
    Variant& operator=(const Variant& other) {
        // On self-assignment, the clear below would destroy the value about to be copied.
        if (this != &other) {
            VariantClear(&v_);
            VariantCopy(&v_, &other.v_);
        }
        return *this;
    }

    static Variant i2(short n) {
        Variant v;
        v.v_.vt = VT_I2;
        v.v_.iVal = n;
        return v;
    }
    static Variant i4(long n) {
        Variant v;
        v.v_.vt = VT_I4;
        v.v_.lVal = static_cast<LONG>(n);
        return v;
    }
    static Variant flag(bool b) {
        Variant v;
        v.v_.vt = VT_BOOL;
        // VARIANT_TRUE is -1, all 16 bits set, so the bool is mapped rather than stored as 1.
        v.v_.boolVal = b ? VARIANT_TRUE : VARIANT_FALSE;
        return v;
    }
    static Variant text(const std::u16string& s) {
        Variant v;
        v.v_.vt = VT_BSTR;
        v.v_.bstrVal = SysAllocStringLen(s.data(), static_cast<UINT>(s.size()));
        return v;
    }
    // A row or column number as the export hands it over: 16 bits when it
    // fits, else 32.
    static Variant index(long n) { return n <= 32767 ? i2(static_cast<short>(n)) : i4(n); }

    VARIANT& get() { return v_; }
    const VARIANT& get() const { return v_; }

  private:
    VARIANT v_;
};

// Holds one reference to an object.
class Dispatch {
  public:
    Dispatch() = default;
    // Takes over a reference the caller already holds, hence no AddRef.
    explicit Dispatch(IDispatch* held) : p_(held) {}
    Dispatch(Dispatch&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
    Dispatch& operator=(Dispatch&& other) noexcept {
        reset();
        p_ = std::exchange(other.p_, nullptr);
        return *this;
    }
    ~Dispatch() { reset(); }
    void reset() {
        if (p_) p_->Release();
        p_ = nullptr;
    }
    IDispatch* get() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }

  private:
    IDispatch* p_ = nullptr;
};

// What one call gave back. The status starts as a failure; source and description stay empty
// unless Invoke filled in the EXCEPINFO.
struct Outcome {
    HRESULT status = E_FAIL;
    Variant result;
    std::u16string source;
    std::u16string description;

    // The object the call returned; empty when it returned none.
    Dispatch object() const {
        const VARIANT& v = result.get();
        if (v.vt != VT_DISPATCH || !v.pdispVal) return {};
        // The result releases its own reference when cleared, so the returned Dispatch needs a
        // second one to outlive this Outcome.
        v.pdispVal->AddRef();
        return Dispatch(v.pdispVal);
    }
};

// A name that can't be resolved returns at once with the lookup's status, and Invoke is not
// called.
inline Outcome invoke(IDispatch* target, const char16_t* name, WORD flags,
                      std::vector<Variant> arguments, const Variant* assigned = nullptr) {
    Outcome out;
    DISPID id = DISPID_UNKNOWN;
    LPOLESTR names[] = {const_cast<LPOLESTR>(reinterpret_cast<const OLECHAR*>(name))};
    out.status = target->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
    if (FAILED(out.status)) return out;
    // DISPPARAMS wants arguments last to first, with the assigned value ahead of them: Cells(2, 3)
    // = x becomes {x, 3, 2}. These are shallow copies still owned by arguments and assigned, so
    // raw must not clear them.
    std::vector<VARIANT> raw;
    if (assigned) raw.push_back(assigned->get());
    for (auto it = arguments.rbegin(); it != arguments.rend(); ++it) raw.push_back(it->get());
    DISPID putId = DISPID_PROPERTYPUT;
    DISPPARAMS params{raw.data(), assigned ? &putId : nullptr, static_cast<UINT>(raw.size()),
                      assigned ? 1u : 0u};
    EXCEPINFO info{};
    UINT argError = 0;
    out.status = target->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &params,
                                &out.result.get(), &info, &argError);
    if (info.bstrSource) out.source.assign(info.bstrSource, SysStringLen(info.bstrSource));
    if (info.bstrDescription)
        out.description.assign(info.bstrDescription, SysStringLen(info.bstrDescription));
    // The caller of Invoke owns these strings; SysFreeString accepts null for those left unset.
    SysFreeString(info.bstrSource);
    SysFreeString(info.bstrDescription);
    SysFreeString(info.bstrHelpFile);
    return out;
}

// Passes both flags because a late-bound read doesn't say whether the name is a method or a
// property.
inline Outcome get(IDispatch* target, const char16_t* name, std::vector<Variant> arguments = {}) {
    return invoke(target, name, DISPATCH_METHOD | DISPATCH_PROPERTYGET, std::move(arguments));
}

inline Outcome put(IDispatch* target, const char16_t* name, std::vector<Variant> arguments,
                   const Variant& value) {
    return invoke(target, name, DISPATCH_PROPERTYPUT, std::move(arguments), &value);
}

// Turns each UTF-16 unit into one char, so only ASCII text comes through unchanged.
inline std::string narrow(const std::u16string& s) {
    return std::string(s.begin(), s.end());
}

}  // namespace torvane::test

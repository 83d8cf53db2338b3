// Calls on automation objects by member name, the way a late-bound caller
// makes them: the member's number is asked for by name (GetIDsOfNames), then
// the member is invoked with its arguments. Every reference, string and
// variant taken on the way is owned, and let go on every way out, an error
// included. A failed call raises the error the object reported.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <utility>

#include "database/raised_error.h"
#include "platform/win32.h"

namespace torvane {

// One counted reference to an automation object.
class DispatchRef {
  public:
    DispatchRef() = default;
    // Takes over a reference that the caller already holds.
    static DispatchRef adopt(IDispatch* object) { return DispatchRef(object); }
    DispatchRef(const DispatchRef& other) : object_(other.object_) {
        if (object_) object_->AddRef();
    }
    DispatchRef(DispatchRef&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
    DispatchRef& operator=(DispatchRef other) noexcept {
        std::swap(object_, other.object_);
        return *this;
    }
    ~DispatchRef() { reset(); }

    void reset() {
        if (IDispatch* object = std::exchange(object_, nullptr)) object->Release();
    }
    IDispatch* get() const { return object_; }
    explicit operator bool() const { return object_ != nullptr; }

  private:
    explicit DispatchRef(IDispatch* object) : object_(object) {}
    IDispatch* object_ = nullptr;
};

// An argument or a result: a variant cleared when its owner goes.
class AutoValue {
  public:
    AutoValue() { VariantInit(&value_); }
    AutoValue(AutoValue&& other) noexcept : value_(other.value_) { VariantInit(&other.value_); }
    AutoValue& operator=(AutoValue&&) = delete;
    AutoValue(const AutoValue&) = delete;
    ~AutoValue() { VariantClear(&value_); }

    static AutoValue i2(int16_t number);
    static AutoValue i4(int32_t number);
    // A row or column number: a 16-bit integer while it fits, a 32-bit one
    // beyond.
    static AutoValue index(int32_t number);
    static AutoValue text(std::string_view utf8);
    static AutoValue boolean(bool value);

    const VARIANT& value() const { return value_; }
    VARIANT* out() { return &value_; }

  private:
    VARIANT value_;
};

using Args = std::initializer_list<AutoValue>;

// The four kinds of call the export makes. For `put` the last argument is
// the value assigned; the ones before it are the member's own (indices).
DispatchRef getObject(IDispatch* object, const OLECHAR* member, Args args = {});
DispatchRef callObject(IDispatch* object, const OLECHAR* member, Args args = {});
void call(IDispatch* object, const OLECHAR* member, Args args = {});
void put(IDispatch* object, const OLECHAR* member, Args args);

}  // namespace torvane

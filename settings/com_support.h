// Small owners for automation strings and variants, and the turning of a
// failure status into the error the program raises. Only the settings code
// that talks to the Registry class includes this.
#pragma once

#include <string>
#include <string_view>

#include "database/raised_error.h"
#include "platform/win32.h"

namespace torvane {

// An automation string made from UTF-8 text; freed with the owner.
class Bstr {
  public:
    explicit Bstr(std::string_view utf8);
    ~Bstr();
    Bstr(const Bstr&) = delete;
    Bstr& operator=(const Bstr&) = delete;
    BSTR get() const { return value_; }
    BSTR* address() { return &value_; }

  private:
    BSTR value_;
};

std::string bstrToUtf8(BSTR value);

// A variant cleared when its owner goes.
class Variant {
  public:
    Variant() { VariantInit(&value_); }
    ~Variant() { VariantClear(&value_); }
    Variant(const Variant&) = delete;
    Variant& operator=(const Variant&) = delete;
    VARIANT* get() { return &value_; }
    const VARIANT& operator*() const { return value_; }

  private:
    VARIANT value_;
};

// A variant's value as text, the way a string assignment takes it: empty and
// null give "", numbers their decimal form, strings (also by reference) as
// they are.
std::string variantText(const VARIANT& value);

// The error a failed call becomes. A status of the run-time family
// (0x800Annnn) carries error number nnnn; any other status is the number.
RaisedError errorFromStatus(HRESULT status, std::string source, std::string_view what);

inline void checkStatus(HRESULT status, const char* source, std::string_view what) {
    if (FAILED(status)) throw errorFromStatus(status, source, what);
}

}  // namespace torvane

/*
 * Carries text between the program's UTF-8 strings and COM's automation strings and variants, and
 * turns failed calls into raised errors. Values go in through Bstr and come back through
 * variantText, which ends in bstrToUtf8 for strings. A conversion that fails passes through
 * checkStatus to errorFromStatus.
 */
#include "settings/com_support.h"

#include <cstdio>
#include <new>

#include "text/unicode.h"

namespace torvane {

static_assert(sizeof(OLECHAR) == sizeof(char16_t), "automation strings are UTF-16");

Bstr::Bstr(std::string_view utf8) {
    std::u16string wide = text::utf8ToUtf16(utf8);
    // The length is passed explicitly, so a NUL inside the text does not cut it. Empty text still
    // gets an allocated string, so null here means that memory ran out.
    value_ = SysAllocStringLen(reinterpret_cast<const OLECHAR*>(wide.data()),
                               static_cast<UINT>(wide.size()));
    if (!value_) throw std::bad_alloc();
}

Bstr::~Bstr() {
    SysFreeString(value_);
}

std::string bstrToUtf8(BSTR value) {
    if (!value) return {};
    return text::utf16ToUtf8(
        std::u16string_view(reinterpret_cast<const char16_t*>(value), SysStringLen(value)));
}

std::string variantText(const VARIANT& value) {
    switch (value.vt) {
        case VT_EMPTY:
        case VT_NULL:
            return {};
        case VT_BSTR:
            return bstrToUtf8(value.bstrVal);
        case VT_BSTR | VT_BYREF:
            return value.pbstrVal ? bstrToUtf8(*value.pbstrVal) : std::string();
        case VT_I4:
            return std::to_string(value.lVal);
        case VT_I2:
            return std::to_string(value.iVal);
        default:
            break;
    }
    // The converted string belongs to this variant and is freed on return, so the result must be a
    // copy.
    Variant text;
    // Windows declares the source without const; it is only read.
    HRESULT status = VariantChangeType(text.get(), const_cast<VARIANT*>(&value), 0, VT_BSTR);
    checkStatus(status, kRunTimeSource, "reading a registry value as text");
    return bstrToUtf8((*text).bstrVal);
}

namespace {

const char* statusMeaning(HRESULT status) {
    // HRESULT is signed and failures are negative; the unsigned cast lets them match these labels.
    switch (static_cast<uint32_t>(status)) {
        case 0x80040154u:
            return "the class is not registered";
        case 0x800401F8u:
        case 0x8007007Eu:
            return "its library could not be loaded";
        case 0x80040111u:
            return "its library does not serve the class";
        case 0x80004002u:
            return "the object does not have the interface asked for";
        case 0x8007000Eu:
            return "out of memory";
        case 0x800A0006u:
            return "Overflow";
        default:
            return "failure";
    }
}

}  // namespace

RaisedError errorFromStatus(HRESULT status, std::string source, std::string_view what) {
    auto bits = static_cast<uint32_t>(status);
    // 0x800A0006 becomes error 6, while 0x80040154 keeps all its bits and becomes -2147221164.
    int32_t number = (bits & 0xFFFF0000u) == 0x800A0000u ? static_cast<int32_t>(bits & 0xFFFFu)
                                                         : static_cast<int32_t>(bits);
    // "0x", eight digits and the closing NUL take 11 of the 16 bytes.
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%08X", static_cast<unsigned>(bits));
    return RaisedError(number, std::move(source),
                       std::string(what) + " failed (" + hex + ": " + statusMeaning(status) + ").");
}

}  // namespace torvane

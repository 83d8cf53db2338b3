// Small helpers for tests that drive the Registry class through Windows-named
// APIs only, so that the same tests build for Windows too.
#pragma once

#include <string>

#include "platform/win32.h"
#include "registry/registry_interface.h"

namespace torvane::test {

using WideString = std::basic_string<OLECHAR>;

// Owns a BSTR.
class Bstr {
  public:
    explicit Bstr(const OLECHAR* text) : text_(SysAllocString(text)) {}
    // Passing the length keeps embedded null characters, which the other constructor would stop
    // at.
    explicit Bstr(const WideString& text)
        : text_(SysAllocStringLen(text.data(), static_cast<UINT>(text.size()))) {}
    Bstr(const Bstr&) = delete;
    Bstr& operator=(const Bstr&) = delete;
    ~Bstr() { SysFreeString(text_); }
    operator BSTR() const { return text_; }

  private:
    BSTR text_;
};

// Owns a VARIANT.
struct Variant {
    Variant() { VariantInit(&v); }
    Variant(const Variant&) = delete;
    Variant& operator=(const Variant&) = delete;
    // VariantClear needs a valid type tag, which VariantInit set; it also frees a BSTR that a test
    // or a callee left in v.
    ~Variant() { VariantClear(&v); }
    VARIANT v;
};

// Holds one interface reference.
template <typename T>
class Ref {
  public:
    Ref() = default;
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    ~Ref() { reset(); }
    void reset() {
        if (p_) p_->Release();
        p_ = nullptr;
    }
    // Releases what is held first, because the callee overwrites the pointer without releasing the
    // old one.
    T** out() {
        reset();
        return &p_;
    }
    void** outVoid() { return reinterpret_cast<void**>(out()); }
    T* operator->() const { return p_; }
    T* get() const { return p_; }

  private:
    T* p_ = nullptr;
};

// UTF-8 for readable test messages.
inline std::string utf8(const OLECHAR* text, size_t count) {
    // A zero count is an error to WideCharToMultiByte, so empty text returns early; otherwise the
    // first call measures and the second fills.
    if (count == 0) return {};
    const int n = WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(count), nullptr, 0,
                                      nullptr, nullptr);
    std::string out(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(count), &out[0], n, nullptr, nullptr);
    return out;
}

inline std::string utf8(BSTR text) {
    return utf8(text, SysStringLen(text));
}

// Turns each char into one OLECHAR, so the text must be plain ASCII.
inline WideString widen(const std::string& ascii) {
    return WideString(ascii.begin(), ascii.end());
}

inline constexpr LONG kCurrentUser = static_cast<LONG>(0x80000001u);

// Sign-extends on 64-bit builds, as the predefined hive constants do: 0x80000001 becomes
// 0xFFFFFFFF80000001.
inline HKEY hive(LONG root) {
    return reinterpret_cast<HKEY>(static_cast<intptr_t>(root));
}

}  // namespace torvane::test

// Automation strings: a 32-bit byte count in front of the characters, and a
// NUL character after them that the count does not include. The pointer
// handed out points at the first character, so a BSTR reads as a C string.
#include <cstdlib>
#include <cstring>

#include "platform/com.h"

namespace {

constexpr size_t kPrefix = sizeof(uint32_t);

BSTR allocateBytes(const void* data, size_t byteCount) {
    if (byteCount > 0x7FFFFFF0u) return nullptr;
    auto* block = static_cast<unsigned char*>(std::malloc(kPrefix + byteCount + sizeof(OLECHAR)));
    if (!block) return nullptr;
    const auto count = static_cast<uint32_t>(byteCount);
    std::memcpy(block, &count, kPrefix);
    unsigned char* text = block + kPrefix;
    if (data)
        std::memcpy(text, data, byteCount);
    else
        std::memset(text, 0, byteCount);
    // Terminate after the bytes; an odd byte count still ends in a NUL character.
    std::memset(text + byteCount, 0, sizeof(OLECHAR));
    return reinterpret_cast<BSTR>(text);
}

unsigned char* blockOf(BSTR s) {
    return reinterpret_cast<unsigned char*>(s) - kPrefix;
}

}  // namespace

STDAPI_(BSTR) SysAllocStringLen(const OLECHAR* strIn, UINT ui) {
    return allocateBytes(strIn, static_cast<size_t>(ui) * sizeof(OLECHAR));
}

STDAPI_(BSTR) SysAllocString(const OLECHAR* psz) {
    if (!psz) return nullptr;
    UINT n = 0;
    while (psz[n]) ++n;
    return SysAllocStringLen(psz, n);
}

STDAPI_(BSTR) SysAllocStringByteLen(LPCSTR psz, UINT len) {
    return allocateBytes(psz, len);
}

STDAPI_(void) SysFreeString(BSTR bstrString) {
    if (bstrString) std::free(blockOf(bstrString));
}

STDAPI_(UINT) SysStringByteLen(BSTR bstr) {
    if (!bstr) return 0;
    uint32_t count;
    std::memcpy(&count, blockOf(bstr), kPrefix);
    return count;
}

STDAPI_(UINT) SysStringLen(BSTR pbstr) {
    return SysStringByteLen(pbstr) / static_cast<UINT>(sizeof(OLECHAR));
}

STDAPI_(LPVOID) CoTaskMemAlloc(size_t cb) {
    return std::malloc(cb ? cb : 1);
}

STDAPI_(void) CoTaskMemFree(LPVOID pv) {
    std::free(pv);
}

// The keys an in-process class server writes under HKEY_CLASSES_ROOT when it
// registers, and removes when it unregisters.
#pragma once

#include <string>

#include "platform/win32.h"

namespace torvane {

// An open key, closed when it goes out of scope.
class ClassKey {
  public:
    ClassKey() = default;
    ClassKey(const ClassKey&) = delete;
    ClassKey& operator=(const ClassKey&) = delete;
    ~ClassKey() {
        if (key_) RegCloseKey(key_);
    }
    PHKEY out() { return &key_; }
    HKEY get() const { return key_; }

  private:
    HKEY key_ = nullptr;
};

// Creates the key (and any missing above it) and stores one text value in
// it; an empty name is the key's default value.
inline bool setClassText(const std::string& path, const char* name, const std::string& text) {
    ClassKey key;
    if (RegCreateKeyA(HKEY_CLASSES_ROOT, path.c_str(), key.out()) != ERROR_SUCCESS) return false;
    return RegSetValueExA(key.get(), name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                          static_cast<DWORD>(text.size() + 1)) == ERROR_SUCCESS;
}

// Removes the subkey `name` of `parent`; one already gone counts as removed.
inline bool removeClassKey(const std::string& parent, const std::string& name) {
    ClassKey key;
    const LONG opened = RegOpenKeyA(HKEY_CLASSES_ROOT, parent.c_str(), key.out());
    if (opened == ERROR_FILE_NOT_FOUND) return true;
    if (opened != ERROR_SUCCESS) return false;
    const LONG deleted = RegDeleteKeyA(key.get(), name.c_str());
    return deleted == ERROR_SUCCESS || deleted == ERROR_FILE_NOT_FOUND;
}

}  // namespace torvane

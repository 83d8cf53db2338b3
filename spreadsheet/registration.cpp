// Self-registration under HKEY_CLASSES_ROOT: the class with this library as
// its in-process server, and the programmatic identifier pointing at the
// class. Unregistration removes what registration wrote, deepest first.
#include <string>

#include "platform/win32.h"
#include "registry/module_path.h"
#include "spreadsheet/server.h"

namespace torvane::spreadsheet {

namespace {

class Key {
  public:
    Key() = default;
    Key(const Key&) = delete;
    Key& operator=(const Key&) = delete;
    ~Key() {
        if (key_) RegCloseKey(key_);
    }
    PHKEY out() { return &key_; }
    HKEY get() const { return key_; }

  private:
    HKEY key_ = nullptr;
};

std::string braced(REFGUID id) {
    OLECHAR text[39];
    StringFromGUID2(id, text, 39);
    return std::string(text, text + 38);  // braces, digits and dashes only
}

std::string classKey() {
    return "CLSID\\" + braced(CLSID_SpreadsheetApplication);
}

// Creates the key as needed and sets its default value.
bool setDefault(const std::string& path, const std::string& text) {
    Key key;
    return RegCreateKeyA(HKEY_CLASSES_ROOT, path.c_str(), key.out()) == ERROR_SUCCESS &&
           RegSetValueExA(key.get(), "", 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                          static_cast<DWORD>(text.size() + 1)) == ERROR_SUCCESS;
}

// Removes the subkey `name` of `parent`; one already gone counts as removed.
bool removeKey(const std::string& parent, const std::string& name) {
    Key key;
    const LONG opened = RegOpenKeyA(HKEY_CLASSES_ROOT, parent.c_str(), key.out());
    if (opened == ERROR_FILE_NOT_FOUND) return true;
    if (opened != ERROR_SUCCESS) return false;
    const LONG deleted = RegDeleteKeyA(key.get(), name.c_str());
    return deleted == ERROR_SUCCESS || deleted == ERROR_FILE_NOT_FOUND;
}

}  // namespace

}  // namespace torvane::spreadsheet

using namespace torvane::spreadsheet;

STDAPI DllRegisterServer() {
    const std::string path = torvane::modulePath();
    if (path.empty()) return SELFREG_E_CLASS;
    const std::string key = classKey();
    const std::string progId = kApplicationProgId;
    const bool ok = setDefault(key, progId) && setDefault(key + "\\InprocServer32", path) &&
                    setDefault(key + "\\ProgID", progId) &&
                    setDefault(progId + "\\CLSID", braced(CLSID_SpreadsheetApplication));
    return ok ? S_OK : SELFREG_E_CLASS;
}

STDAPI DllUnregisterServer() {
    const std::string key = classKey();
    const std::string progId = kApplicationProgId;
    const bool ok = removeKey(key, "InprocServer32") && removeKey(key, "ProgID") &&
                    removeKey("CLSID", braced(CLSID_SpreadsheetApplication)) &&
                    removeKey(progId, "CLSID") && removeKey("", progId);
    return ok ? S_OK : SELFREG_E_CLASS;
}

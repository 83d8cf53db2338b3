// Self-registration under HKEY_CLASSES_ROOT: the class with this library as
// its in-process server, and the programmatic identifier pointing at the
// class. Unregistration removes what registration wrote, deepest first.
#include <string>

#include "platform/win32.h"
#include "registry/class_keys.h"
#include "registry/module_path.h"
#include "spreadsheet/server.h"

namespace torvane::spreadsheet {

namespace {

std::string braced(REFGUID id) {
    OLECHAR text[39];
    StringFromGUID2(id, text, 39);
    return std::string(text, text + 38);  // braces, digits and dashes only
}

std::string classKey() {
    return "CLSID\\" + braced(CLSID_SpreadsheetApplication);
}

}  // namespace

}  // namespace torvane::spreadsheet

using namespace torvane;
using namespace torvane::spreadsheet;

STDAPI DllRegisterServer() {
    const std::string path = torvane::modulePath();
    if (path.empty()) return SELFREG_E_CLASS;
    const std::string key = classKey();
    const std::string progId = kApplicationProgId;
    const bool ok = setClassText(key, "", progId) &&
                    setClassText(key + "\\InprocServer32", "", path) &&
                    setClassText(key + "\\ProgID", "", progId) &&
                    setClassText(progId + "\\CLSID", "", braced(CLSID_SpreadsheetApplication));
    return ok ? S_OK : SELFREG_E_CLASS;
}

STDAPI DllUnregisterServer() {
    const std::string key = classKey();
    const std::string progId = kApplicationProgId;
    const bool ok = removeClassKey(key, "InprocServer32") && removeClassKey(key, "ProgID") &&
                    removeClassKey("CLSID", braced(CLSID_SpreadsheetApplication)) &&
                    removeClassKey(progId, "CLSID") && removeClassKey("", progId);
    return ok ? S_OK : SELFREG_E_CLASS;
}

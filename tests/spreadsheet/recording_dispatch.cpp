/*
 * Records what a late-bound caller does to a small tree of fake automation objects. The tree
 * starts at the application object; a name lookup turns a member into its place in one shared
 * table, and a call by that number is written to the log as text, then refused, failed on request
 * or answered, with a new object where the table names one. The objects share the caller's CallLog
 * by reference and count themselves in it as they come and go, so the log has to outlive the last
 * of them.
 */
#include "tests/spreadsheet/recording_dispatch.h"

#include <algorithm>
#include <cctype>
#include <iterator>

#include "text/unicode.h"
#include "settings/com_support.h"

namespace torvane::testing {

namespace {

// The table serves all the objects alike: a name has the same DISPID whichever object is asked,
// and only the log line shows which one it was.
struct Member {
    const char* name;
    const char* makes;  // the object the member gives back, or nullptr
};

// DISPIDs are the positions in this table, plus one.
constexpr Member kMembers[] = {
    {"Workbooks", "Workbooks"},  {"Add", "Workbook"},
    {"Worksheets", "Worksheet"}, {"Cells", nullptr},
    {"Range", "Range"},          {"EntireColumn", "EntireColumn"},
    {"AutoFit", nullptr},        {"HorizontalAlignment", nullptr},
    {"Visible", nullptr},
};

// Ignores case, as Automation names do. The four-iterator std::equal compares lengths too, so a
// mere prefix of a name doesn't match.
bool sameName(const std::string& a, const char* b) {
    return std::equal(a.begin(), a.end(), b, b + std::char_traits<char>::length(b),
                      [](char x, char y) { return std::tolower(x) == std::tolower(y); });
}

std::string argumentText(const VARIANT& v) {
    switch (v.vt) {
        case VT_I2:
            return "I2 " + std::to_string(v.iVal);
        case VT_I4:
            return "I4 " + std::to_string(v.lVal);
        case VT_BSTR:
            return "BSTR " + bstrToUtf8(v.bstrVal);
        case VT_BOOL:
            // Only VARIANT_TRUE, which is -1, is logged as true: a caller that passes 1 shows up
            // as "BOOL 1", and false as "BOOL 0".
            return v.boolVal == VARIANT_TRUE ? "BOOL true" : "BOOL " + std::to_string(v.boolVal);
        default:
            return "VT " + std::to_string(v.vt);
    }
}

// Matches the whole flag word, so a call flagged as method and property get together (1 | 2) is
// logged as "flags 3".
std::string kindText(WORD flags) {
    switch (flags) {
        case DISPATCH_PROPERTYGET:
            return "get";
        case DISPATCH_METHOD:
            return "call";
        case DISPATCH_PROPERTYPUT:
            return "put";
        default:
            return "flags " + std::to_string(flags);
    }
}

BSTR bstrOf(const std::string& utf8) {
    const std::u16string wide = text::utf8ToUtf16(utf8);
    return SysAllocStringLen(reinterpret_cast<const OLECHAR*>(wide.data()),
                             static_cast<UINT>(wide.size()));
}

class RecordingObject final : public IDispatch {
  public:
    RecordingObject(std::string name, CallLog& log) : name_(std::move(name)), log_(log) {
        ++log_.liveObjects;
    }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
        if (!out) return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_IDispatch) {
            *out = static_cast<IDispatch*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --references_;
        if (left == 0) {
            // Counted out before the callback runs, so onAppReleased sees a count without the
            // application.
            --log_.liveObjects;
            if (name_ == "xlApp" && log_.onAppReleased) log_.onAppReleased();
            delete this;
        }
        return left;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
        *count = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }

    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID,
                                            DISPID* ids) override {
        if (count != 1) return E_INVALIDARG;
        const std::string name = text::utf16ToUtf8(reinterpret_cast<const char16_t*>(names[0]));
        for (size_t i = 0; i < std::size(kMembers); ++i) {
            if (sameName(name, kMembers[i].name)) {
                ids[0] = static_cast<DISPID>(i + 1);
                return S_OK;
            }
        }
        ids[0] = DISPID_UNKNOWN;
        return DISP_E_UNKNOWNNAME;
    }

    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID riid, LCID, WORD flags, DISPPARAMS* params,
                                     VARIANT* result, EXCEPINFO* exception, UINT*) override {
        if (log_.onCall) log_.onCall();
        if (id < 1 || id > static_cast<DISPID>(std::size(kMembers)) || riid != IID_NULL) {
            log_.calls.push_back(name_ + ": unknown member " + std::to_string(id));
            return DISP_E_MEMBERNOTFOUND;
        }
        const Member& member = kMembers[id - 1];
        std::string text = name_ + "." + member.name + " " + kindText(flags) + "(";
        // Written down first to last: the caller passes them last to first.
        for (UINT i = params->cArgs; i > 0; --i) {
            text += argumentText(params->rgvarg[i - 1]);
            if (i > 1) text += ", ";
        }
        text += ")";
        const bool putNamed = params->cNamedArgs == 1 && params->rgdispidNamedArgs &&
                              params->rgdispidNamedArgs[0] == DISPID_PROPERTYPUT;
        // A put and the DISPID_PROPERTYPUT name must come together: a put without it is malformed,
        // and so is a get or a method call with it.
        const bool wellFormed =
            (flags == DISPATCH_PROPERTYPUT) == putNamed && params->cNamedArgs <= 1;
        if (!wellFormed) text += " with the value put not named as such";
        log_.calls.push_back(text);
        if (!wellFormed) return DISP_E_PARAMNOTFOUND;

        // This call's own line was just added, so its index is the log size less one. Refused
        // calls take up an index too, but they return before this test, so failAtCall has no
        // effect on them.
        const int index = static_cast<int>(log_.calls.size()) - 1;
        if (index == log_.failAtCall) {
            if (exception) {
                *exception = EXCEPINFO{};
                // The low 16 bits, 0x03EC, are 1004, the error number the export tests expect.
                exception->scode = static_cast<SCODE>(0x800A03ECu);
                // An empty text leaves the pointer null after the reset above; a string that is
                // set becomes the caller's to free.
                if (!log_.failSource.empty()) exception->bstrSource = bstrOf(log_.failSource);
                if (!log_.failDescription.empty())
                    exception->bstrDescription = bstrOf(log_.failDescription);
            }
            return DISP_E_EXCEPTION;
        }
        // A member that makes nothing succeeds even as a property get and leaves the result as the
        // caller set it.
        if (!member.makes) return S_OK;
        if (!result) return E_POINTER;
        result->vt = VT_DISPATCH;
        result->pdispVal = new RecordingObject(member.makes, log_);
        return S_OK;
    }

  private:
    ~RecordingObject() = default;

    std::string name_;
    CallLog& log_;
    // Starts at 1 for the creator, so a new object is handed over without a further AddRef.
    ULONG references_ = 1;
};

}  // namespace

DispatchRef makeRecordingApp(CallLog& log) {
    return DispatchRef::adopt(new RecordingObject("xlApp", log));
}

}  // namespace torvane::testing

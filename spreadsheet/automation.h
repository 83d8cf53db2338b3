// The base of every object this server hands out: reference counting,
// members found by name without regard to case, and calls whose arguments
// arrive as variants. A member's failure comes back as DISP_E_EXCEPTION
// with a source and a description the user can act on.
#pragma once

#include <atomic>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/win32.h"
#include "spreadsheet/workspace.h"

namespace torvane::spreadsheet {

// A member's failure: the status and the words for the user.
struct AutomationError {
    HRESULT status;
    std::string description;
};

// One call of a member: its positional arguments, first first, and for an
// assignment the value assigned.
class Call {
  public:
    Call(WORD flags, const DISPPARAMS& params);

    bool assigns() const { return value_ != nullptr; }
    bool reads() const { return !assigns(); }  // a method or a property read
    std::size_t count() const { return arguments_.size(); }

    // The argument at index as a whole number, or as text; `what` names it
    // in the error when it is neither.
    long integer(std::size_t index, const char* what) const;
    std::u16string text(std::size_t index, const char* what) const;
    const VARIANT& value() const { return *value_; }
    std::u16string valueText(const char* what) const;
    bool valueFlag(const char* what) const;

  private:
    std::vector<const VARIANT*> arguments_;
    const VARIANT* value_ = nullptr;
};

class DispatchObject : public IDispatch {
  public:
    struct Member {
        DISPID id;
        const char16_t* name;
        // Runs without sending the pending cell writes first: it joins them
        // or does not reach the office.
        bool keepsPending;
    };

    DispatchObject(const DispatchObject&) = delete;
    DispatchObject& operator=(const DispatchObject&) = delete;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppvObject) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* pctinfo) override;
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT iTInfo, LCID lcid, ITypeInfo** ppTInfo) override;
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID riid, LPOLESTR* rgszNames, UINT cNames,
                                            LCID lcid, DISPID* rgDispId) override;
    HRESULT STDMETHODCALLTYPE Invoke(DISPID dispIdMember, REFIID riid, LCID lcid, WORD wFlags,
                                     DISPPARAMS* pDispParams, VARIANT* pVarResult,
                                     EXCEPINFO* pExcepInfo, UINT* puArgErr) override;

    // Objects alive in this process, for the library's unload question.
    static long liveObjects();

  protected:
    explicit DispatchObject(std::shared_ptr<Workspace> workspace);
    virtual ~DispatchObject();

    virtual std::span<const Member> members() const = 0;
    // Runs the member; a result, if any, goes into result (already empty).
    virtual void call(DISPID id, const Call& call, VARIANT& result) = 0;

    Workspace& workspace() { return *workspace_; }
    const std::shared_ptr<Workspace>& sharedWorkspace() const { return workspace_; }

    // Hands an object (whose one reference the caller gets) out as a result.
    static void returnObject(VARIANT& result, DispatchObject* object);

  private:
    const Member* member(DISPID id) const;

    std::shared_ptr<Workspace> workspace_;
    std::atomic<ULONG> references_{1};
};

[[noreturn]] void fail(HRESULT status, std::string description);

}  // namespace torvane::spreadsheet

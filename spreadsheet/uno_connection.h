// One connection to the office over its pipe: the office's component
// context on our side of a bridge, which closes when the connection goes.
#pragma once

#include <com/sun/star/frame/XComponentLoader.hpp>
#include <com/sun/star/lang/XComponent.hpp>
#include <com/sun/star/sheet/XSpreadsheetDocument.hpp>
#include <com/sun/star/uno/XComponentContext.hpp>

#include <chrono>
#include <functional>
#include <string>

namespace torvane::spreadsheet {

// A new, empty, unsaved spreadsheet document whose window is not shown yet.
css::uno::Reference<css::sheet::XSpreadsheetDocument> newHiddenSpreadsheet(
    const css::uno::Reference<css::frame::XComponentLoader>& loader);

class UnoConnection {
  public:
    // Connects to the office on the pipe, trying again until the deadline.
    // After each refused try, whyNot may give a reason to stop waiting; it
    // and the deadline end the wait with OfficeError.
    static UnoConnection waitFor(const std::string& programDir, const std::string& pipeName,
                                 std::chrono::milliseconds deadline,
                                 const std::function<std::string()>& whyNot);

    // The one that is moved from closes nothing.
    UnoConnection(UnoConnection&& other) noexcept
        : bridge_(other.bridge_), context_(other.context_) {
        other.bridge_.clear();
        other.context_.clear();
    }
    UnoConnection& operator=(UnoConnection&&) = delete;
    UnoConnection(const UnoConnection&) = delete;
    UnoConnection& operator=(const UnoConnection&) = delete;
    ~UnoConnection();

    const css::uno::Reference<css::uno::XComponentContext>& context() const { return context_; }

  private:
    UnoConnection(css::uno::Reference<css::lang::XComponent> bridge,
                  css::uno::Reference<css::uno::XComponentContext> context)
        : bridge_(std::move(bridge)), context_(std::move(context)) {}

    css::uno::Reference<css::lang::XComponent> bridge_;
    css::uno::Reference<css::uno::XComponentContext> context_;
};

}  // namespace torvane::spreadsheet

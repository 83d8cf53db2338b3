#include "spreadsheet/uno_connection.h"

#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/bridge/BridgeFactory.hpp>
#include <com/sun/star/bridge/XBridge.hpp>
#include <com/sun/star/connection/Connector.hpp>
#include <com/sun/star/connection/NoConnectException.hpp>
#include <cppuhelper/bootstrap.hxx>
#include <osl/file.hxx>
#include <rtl/bootstrap.hxx>

#include <mutex>
#include <thread>

#include "spreadsheet/office.h"

namespace torvane::spreadsheet {

namespace uno = css::uno;
using rtl::OUString;
using rtl::OUStringToOString;
using uno::Reference;

namespace {

// Our side of UNO, set up once per process from the office's own settings.
// It lives as long as the process: bridges and their threads hang on it,
// and taking it down while the process exits races with them.
Reference<uno::XComponentContext> localContext(const std::string& programDir) {
    static std::mutex lock;
    static uno::XComponentContext* context = nullptr;
    std::lock_guard<std::mutex> guard(lock);
    if (!context) {
        OUString folder;
        if (osl::FileBase::getFileURLFromSystemPath(OUString::fromUtf8(programDir.c_str()),
                                                    folder) != osl::FileBase::E_None)
            throw OfficeError("The office's folder " + programDir + " cannot be used.");
        // The office's unorc names the base types only; the office adds its
        // API types (documents, sheets, frames) from its own settings, which
        // a program other than the office does not read. Without them the
        // bridge cannot describe the office's objects.
        rtl::Bootstrap::set("URE_MORE_TYPES", "<" + folder + "/types>*");
        const OUString url = folder + "/unorc";
        try {
            Reference<uno::XComponentContext> made =
                cppu::defaultBootstrap_InitialComponentContext(url);
            made->acquire();
            context = made.get();
        } catch (const uno::Exception& error) {
            throw OfficeError("The office's UNO runtime in " + programDir + " cannot be used: " +
                              OUStringToOString(error.Message, RTL_TEXTENCODING_UTF8).getStr());
        }
    }
    return context;
}

}  // namespace

Reference<css::sheet::XSpreadsheetDocument> newHiddenSpreadsheet(
    const Reference<css::frame::XComponentLoader>& loader) {
    uno::Sequence<css::beans::PropertyValue> hidden(1);
    hidden.getArray()[0].Name = "Hidden";
    hidden.getArray()[0].Value <<= true;
    return Reference<css::sheet::XSpreadsheetDocument>(
        loader->loadComponentFromURL("private:factory/scalc", "_blank", 0, hidden),
        uno::UNO_QUERY_THROW);
}

UnoConnection UnoConnection::waitFor(const std::string& programDir, const std::string& pipeName,
                                     std::chrono::milliseconds deadline,
                                     const std::function<std::string()>& whyNot) {
    const auto until = std::chrono::steady_clock::now() + deadline;
    const Reference<uno::XComponentContext> local = localContext(programDir);
    const OUString where = OUString::fromUtf8(("pipe,name=" + pipeName).c_str());
    std::string lastFailure;
    while (true) {
        try {
            Reference<css::connection::XConnector> connector =
                css::connection::Connector::create(local);
            Reference<css::bridge::XBridge> bridge =
                css::bridge::BridgeFactory::create(local)->createBridge(
                    "", "urp", connector->connect(where), nullptr);
            Reference<css::lang::XComponent> closer(bridge, uno::UNO_QUERY_THROW);
            try {
                Reference<uno::XComponentContext> remote(
                    bridge->getInstance("StarOffice.ComponentContext"), uno::UNO_QUERY_THROW);
                return UnoConnection(closer, remote);
            } catch (...) {
                closer->dispose();
                throw;
            }
        } catch (const css::connection::NoConnectException&) {
            lastFailure.clear();
        } catch (const uno::Exception& error) {
            // An office still starting may take the connection and refuse
            // the context; try again.
            lastFailure = OUStringToOString(error.Message, RTL_TEXTENCODING_UTF8).getStr();
        }
        if (const std::string reason = whyNot(); !reason.empty()) throw OfficeError(reason);
        if (std::chrono::steady_clock::now() >= until) {
            const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(deadline).count();
            std::string text =
                "LibreOffice could not be reached within " + std::to_string(seconds) + " seconds";
            if (!lastFailure.empty()) text += " (" + lastFailure + ")";
            throw OfficeError(text + ".");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

UnoConnection::~UnoConnection() {
    if (!bridge_.is()) return;
    try {
        context_.clear();
        bridge_->dispose();
    } catch (const uno::Exception&) {
        // A bridge whose office is gone is closed already.
    }
}

}  // namespace torvane::spreadsheet

#include "spreadsheet/spreadsheet_app.h"

namespace torvane {

DispatchRef createSpreadsheetApp() {
    const RaisedError cannotCreate = kCannotCreateObject.error();
    CLSID clsid{};
    if (FAILED(CLSIDFromProgID(OLESTR("Excel.Application"), &clsid))) throw cannotCreate;
    // In process where the class is served by a library, as a separate
    // process where it is a program of its own.
    IDispatch* app = nullptr;
    const HRESULT status =
        CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER, IID_IDispatch,
                         reinterpret_cast<void**>(&app));
    if (FAILED(status) || !app) throw cannotCreate;
    return DispatchRef::adopt(app);
}

}  // namespace torvane

// The running spreadsheet application that the export writes into. The main
// window tries to create one at start-up; when that fails the export stays
// disabled for the whole run.
#pragma once

#include <functional>
#include <memory>

namespace torvane {

class SpreadsheetApp {
  public:
    virtual ~SpreadsheetApp() = default;
};

using SpreadsheetAppFactory = std::function<std::unique_ptr<SpreadsheetApp>()>;

// Creates the application object of the class "Excel.Application". No
// spreadsheet automation is available to this build yet, so it raises error
// 429 "ActiveX component can't create object" every time.
std::unique_ptr<SpreadsheetApp> createSpreadsheetApp();

}  // namespace torvane

// The office over UNO: LibreOffice Calc in a process of its own, reached on
// a pipe named for the user's profile. Opening it checks at once what can
// be checked and starts the office without waiting; the first member that
// needs it waits for it, up to a deadline.
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "spreadsheet/office.h"

namespace torvane::spreadsheet {

struct OfficeSettings {
    std::string programDir;  // the office's program folder
    std::string pipeName;
    std::chrono::milliseconds deadline{30000};
};

// The office, started unless one already listens on the pipe. Raises
// OfficeError when the office or a display is missing or it cannot be
// started.
std::unique_ptr<Office> openOffice(const OfficeSettings& settings);

}  // namespace torvane::spreadsheet

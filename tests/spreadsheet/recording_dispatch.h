// A small automation object that stands for the spreadsheet application: it
// answers the members the export calls and writes every call down, in order,
// with the object it was made on, the kind of call and each argument's type
// and value, e.g.
//   "Worksheet.Cells put(I2 1, I2 2, BSTR Plugin Name)".
// Calls that break the calling convention (a put without the value named, a
// member number it never gave out) are written down as such and refused.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "spreadsheet/late_binding.h"

namespace torvane::testing {

struct CallLog {
    std::vector<std::string> calls;
    int liveObjects = 0;  // objects made and not yet released, the application included

    // When set, the call with this index (counted from 0) fails with an
    // exception carrying these texts.
    int failAtCall = -1;
    std::string failSource = "Spreadsheet";
    std::string failDescription = "The document was closed.";

    std::function<void()> onCall;         // runs at each call, before it is written down
    std::function<void()> onAppReleased;  // runs when the application object goes
};

// The application object "xlApp"; its members make the objects "Workbooks",
// "Workbook", "Worksheet", "Range" and "EntireColumn".
DispatchRef makeRecordingApp(CallLog& log);

}  // namespace torvane::testing

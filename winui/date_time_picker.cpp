// The Date and Time Picker's wrapper (controls.h), apart from the other
// controls.
#include "winui/controls.h"

namespace torvane::winui {

void DateTimePickerCtrl::create(HWND parent, int id) {
    // The class is registered on first use, whatever the program registered.
    static const bool registered = [] {
        INITCOMMONCONTROLSEX init{sizeof init, ICC_DATE_CLASSES};
        return InitCommonControlsEx(&init) != FALSE;
    }();
    (void)registered;
    Control::create(DATETIMEPICK_CLASSW, parent, id, "", WS_TABSTOP | DTS_SHORTDATECENTURYFORMAT);
    // Year, month, day, hours and minutes, the order the program writes
    // moments in, whatever the user's locale.
    DateTime_SetFormat(hwnd_, L"yyyy'-'MM'-'dd HH':'mm");
}

void DateTimePickerCtrl::setRange(const SYSTEMTIME& earliest, const SYSTEMTIME& latest) const {
    SYSTEMTIME range[2] = {earliest, latest};
    DateTime_SetRange(hwnd_, GDTR_MIN | GDTR_MAX, range);
}

bool DateTimePickerCtrl::setTime(const SYSTEMTIME& time) const {
    SYSTEMTIME t = time;
    return DateTime_SetSystemtime(hwnd_, GDT_VALID, &t) != FALSE;
}

SYSTEMTIME DateTimePickerCtrl::time() const {
    SYSTEMTIME t{};
    DateTime_GetSystemtime(hwnd_, &t);
    return t;
}

}  // namespace torvane::winui

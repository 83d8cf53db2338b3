// The one include through which portable code reaches the Windows API it uses:
// the registry functions (ANSI forms), the component object model and the
// automation types. On Windows these are the system's own; elsewhere they are
// this project's implementations, declared with the same names and layouts.
#pragma once

#ifdef _WIN32
#include <windows.h>
#include <objbase.h>
#include <oleauto.h>
#else
#include "platform/winreg.h"
#include "platform/com.h"
#endif

// The window program's own options, the same on every system: --help and
// --version are answered before any window or display is asked for, and
// nothing else is done then.
#pragma once

#include <algorithm>
#include <string_view>

namespace torvane {

inline constexpr const char* kProgramUsageText =
    "usage: torvane [--help | --version]\n"
    "\n"
    "Which saved groups each user of the CRM database can see, in a window, on the\n"
    "connection stored by Tools, Configuration.\n"
    "\n"
    "  --help      this text\n"
    "  --version   the program's version\n";

inline constexpr const char* kProgramVersionText = "torvane " TORVANE_VERSION "\n";

// What the arguments ask to be printed instead of a window (the usage or the
// version, whichever comes first), or nullptr when they ask for the window.
template <class Char>
const char* answerWithoutWindow(int argc, const Char* const* argv) {
    for (int i = 1; i < argc; ++i) {
        const std::basic_string_view<Char> arg(argv[i]);
        auto is = [&](std::string_view option) {
            return std::equal(arg.begin(), arg.end(), option.begin(), option.end(),
                              [](Char a, char b) { return a == static_cast<Char>(b); });
        };
        if (is("--help") || is("-h")) return kProgramUsageText;
        if (is("--version")) return kProgramVersionText;
    }
    return nullptr;
}

}  // namespace torvane

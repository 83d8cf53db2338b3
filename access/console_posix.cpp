// The terminal on POSIX systems: termios for the echo.
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>

#include "access/console.h"

namespace torvane::access {

namespace {

class EchoOff {
  public:
    EchoOff() {
        // When input comes from a pipe or file, active_ stays false and the destructor changes
        // nothing.
        if (isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &saved_) == 0) {
            termios quiet = saved_;
            quiet.c_lflag &= static_cast<tcflag_t>(~ECHO);
            active_ = tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet) == 0;
        }
    }
    ~EchoOff() {
        if (active_) {
            tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved_);
            // The user's Enter was not echoed, so the cursor is moved on here, on standard error
            // to keep it out of the answer.
            std::fputs("\n", stderr);
        }
    }
    EchoOff(const EchoOff&) = delete;
    EchoOff& operator=(const EchoOff&) = delete;

  private:
    termios saved_{};
    bool active_ = false;
};

}  // namespace

// Empty, but std::unique_ptr needs the complete type where the destructor is defined.
struct ProgramSetup::State {};

ProgramSetup::ProgramSetup(int&, char**&) {}
ProgramSetup::~ProgramSetup() = default;

bool errorIsTerminal() {
    return isatty(STDERR_FILENO) != 0;
}

std::string readSecretLine() {
    std::string line;
    {
        EchoOff quiet;
        if (!std::getline(std::cin, line)) line.clear();
    }
    // Input with CR LF line ends leaves a CR: "abc\r" becomes "abc".
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

}  // namespace torvane::access

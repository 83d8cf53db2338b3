// What torvane-access needs of the system it runs on, beside the standard
// library: its arguments in UTF-8, its answer written as bytes, whether
// standard error is a terminal, and a line read without echo.
#pragma once

#include <memory>
#include <string>

namespace torvane::access {

// Held by main for the program's life. On Windows it replaces `argv` by the
// arguments in UTF-8 (the system hands main them in the ANSI code page),
// writes standard output as bytes in UTF-8 (no LF turned into CR LF, so the
// answer is the same file on every system) and sets up the object model for
// the Registry class; it puts back what it changed. Elsewhere it does nothing.
class ProgramSetup {
  public:
    ProgramSetup(int& argc, char**& argv);
    ~ProgramSetup();
    ProgramSetup(const ProgramSetup&) = delete;
    ProgramSetup& operator=(const ProgramSetup&) = delete;

  private:
    struct State;
    std::unique_ptr<State> state_;
};

// Whether standard error is a terminal (a console on Windows).
bool errorIsTerminal();

// One line of standard input without its line end, empty at the end of the
// input. On a terminal what is typed is not echoed, and echo comes back
// whatever happens.
std::string readSecretLine();

}  // namespace torvane::access

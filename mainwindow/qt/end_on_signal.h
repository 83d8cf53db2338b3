// The program's end when the system asks for it by a signal (a log-out,
// systemctl, kill): the event loops are left as File, Exit leaves them, so
// that main's own end runs, the window closes and the office the export
// started is ended with it, instead of the process vanishing mid-step.
#pragma once

#include <csignal>
#include <initializer_list>
#include <memory>

class QSocketNotifier;

namespace torvane {

// One at a time, made after the application object. A signal's handler only
// writes its number into a pipe; the event loop reads it and quits. A second
// signal of the same kind ends the program at once, as it would have.
class EndOnSignal {
  public:
    explicit EndOnSignal(std::initializer_list<int> kinds);
    // The former handling back; a signal that arrives later ends the program.
    ~EndOnSignal();
    EndOnSignal(const EndOnSignal&) = delete;
    EndOnSignal& operator=(const EndOnSignal&) = delete;

    // The signal that asked for the end, 0 while none did.
    int received() const;

  private:
    std::unique_ptr<QSocketNotifier> notifier_;
    struct Former {
        int signal;
        struct sigaction action;
    };
    Former former_[8]{};
    int formerCount_ = 0;
};

// Ends the process by that signal, with its default action: whoever waits
// for it (a shell, systemd) sees that it was ended by it.
[[noreturn]] void endBySignal(int signal);

}  // namespace torvane

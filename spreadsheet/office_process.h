// The office process this server starts: in a session of its own (so that
// it outlives us when it shows documents, and a signal to our terminal does
// not reach it), reading and writing nothing of ours.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace torvane::spreadsheet {

class OfficeProcess {
  public:
    enum class State { NotStarted, Running, Exited };

    OfficeProcess() = default;
    // Leaves the process running: whether it may end is the owner's decision
    // (see end()).
    ~OfficeProcess() = default;
    OfficeProcess(const OfficeProcess&) = delete;
    OfficeProcess& operator=(const OfficeProcess&) = delete;

    // Starts program with arguments without waiting for it; false with the
    // reason in error when it cannot be started. A process started before is
    // no longer watched.
    bool start(const std::string& program, const std::vector<std::string>& arguments,
               std::string& error);

    // Whether it still runs; once it has exited, its exit status (or 128 +
    // signal) is in exitStatus().
    State state();
    int exitStatus() const { return exitStatus_; }
    // When state() first saw it exited.
    std::chrono::steady_clock::time_point exitedAt() const { return exitedAt_; }

    // Waits up to the deadline for the process to end by itself.
    bool waitForExit(std::chrono::milliseconds deadline);

    // Ends the process and whatever it started in its group: a request to
    // end, then after the grace time a kill.
    void end(std::chrono::milliseconds grace);

  private:
    pid_t pid_ = -1;
    State state_ = State::NotStarted;
    int exitStatus_ = 0;
    std::chrono::steady_clock::time_point exitedAt_{};
};

}  // namespace torvane::spreadsheet

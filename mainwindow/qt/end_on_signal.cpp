#include "mainwindow/qt/end_on_signal.h"

#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <cerrno>
#include <cstdlib>
#include <iterator>
#include <stdexcept>

namespace torvane {

namespace {

// What the handler may touch: a descriptor and an atomic flag.
int gPipe[2] = {-1, -1};
volatile std::sig_atomic_t gReceived = 0;

extern "C" void onSignal(int signal) {
    const int savedErrno = errno;
    if (gReceived == 0) gReceived = signal;
    const unsigned char byte = static_cast<unsigned char>(signal);
    // A full pipe already holds a request to end: nothing is lost.
    [[maybe_unused]] const ssize_t written = ::write(gPipe[1], &byte, 1);
    errno = savedErrno;
}

}  // namespace

EndOnSignal::EndOnSignal(std::initializer_list<int> kinds) {
    if (gPipe[0] != -1) throw std::logic_error("EndOnSignal: one at a time");
    if (::pipe2(gPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        gPipe[0] = gPipe[1] = -1;
        throw std::runtime_error("EndOnSignal: no pipe");
    }
    gReceived = 0;
    notifier_ = std::make_unique<QSocketNotifier>(gPipe[0], QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [] {
        unsigned char bytes[16];
        while (::read(gPipe[0], bytes, sizeof bytes) > 0) {
        }
        // Every loop ends, a modal one's too, and none begins after: the
        // program goes on from QApplication::exec() as after File, Exit.
        QCoreApplication::exit(0);
    });
    for (int kind : kinds) {
        if (formerCount_ == static_cast<int>(std::size(former_))) break;
        // A signal ignored by whoever started us (nohup, for SIGHUP) stays so.
        struct sigaction current {};
        if (::sigaction(kind, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) continue;
        struct sigaction action {};
        action.sa_handler = onSignal;
        sigemptyset(&action.sa_mask);
        // The second one of a kind takes the default action: the end, now.
        action.sa_flags = SA_RESTART | SA_RESETHAND;
        Former& former = former_[formerCount_];
        if (::sigaction(kind, &action, &former.action) == 0) {
            former.signal = kind;
            ++formerCount_;
        }
    }
}

EndOnSignal::~EndOnSignal() {
    for (int i = 0; i < formerCount_; ++i)
        ::sigaction(former_[i].signal, &former_[i].action, nullptr);
    notifier_.reset();
    ::close(gPipe[0]);
    ::close(gPipe[1]);
    gPipe[0] = gPipe[1] = -1;
}

int EndOnSignal::received() const {
    return gReceived;
}

void endBySignal(int signal) {
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    ::sigaction(signal, &action, nullptr);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signal);
    ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
    ::raise(signal);
    // A signal whose default action is not the end (none of those asked for).
    std::_Exit(128 + signal);
}

}  // namespace torvane

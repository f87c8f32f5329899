#include "shared/termination_signals.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QSocketNotifier>

namespace monitor {

namespace {

int signal_pipe[2] = { -1, -1 };

extern "C" void on_termination_signal(int)
{
    // The interrupted code may be about to read errno; write() must not change it.
    const int saved_errno = errno;
    const char byte = 1;
    // Async-signal-safe; a full pipe only means a wake-up is already pending.
    [[maybe_unused]] const auto written = ::write(signal_pipe[1], &byte, 1);
    errno = saved_errno;
}

}  // namespace

void ignore_broken_pipe()
{
    ::signal(SIGPIPE, SIG_IGN);
}

TerminationSignals::TerminationSignals(QObject* parent)
    : TerminationSignals({ SIGINT, SIGTERM }, parent)
{
}

TerminationSignals::TerminationSignals(std::vector<int> signal_numbers, QObject* parent)
    : QObject(parent)
    , signal_numbers_(std::move(signal_numbers))
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, signal_pipe) != 0) {
        qWarning("Cannot watch for termination signals: socketpair failed");
        return;
    }
    notifier_ = new QSocketNotifier(signal_pipe[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &TerminationSignals::drain);

    struct sigaction action { };
    action.sa_handler = on_termination_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal_number : signal_numbers_)
        ::sigaction(signal_number, &action, nullptr);
}

TerminationSignals::~TerminationSignals()
{
    for (const int signal_number : signal_numbers_)
        ::signal(signal_number, SIG_DFL);
    if (signal_pipe[0] >= 0) {
        ::close(signal_pipe[0]);
        ::close(signal_pipe[1]);
        signal_pipe[0] = signal_pipe[1] = -1;
    }
}

void TerminationSignals::drain()
{
    char buffer[64];
    while (::read(signal_pipe[0], buffer, sizeof buffer) > 0) { }
    Q_EMIT termination_requested();
}

}  // namespace monitor

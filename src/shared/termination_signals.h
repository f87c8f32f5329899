#pragma once

#include <QObject>

#include <vector>

class QSocketNotifier;

namespace monitor {

// A reader that closes our standard output (a pipe to `head`) must not end
// the monitor: with SIGPIPE ignored, the write fails with EPIPE instead and
// the diagnostic line is dropped.
void ignore_broken_pipe();

// Turns SIGINT and SIGTERM (or the signals given) into a Qt signal on the
// GUI thread. The handler only writes one byte into a pipe; everything else
// happens in the event loop, where it is safe to close the window.
class TerminationSignals final : public QObject {
    Q_OBJECT
public:
    explicit TerminationSignals(QObject* parent = nullptr);
    explicit TerminationSignals(std::vector<int> signal_numbers, QObject* parent = nullptr);
    ~TerminationSignals() override;

Q_SIGNALS:
    void termination_requested();

private:
    void drain();

    std::vector<int> signal_numbers_;
    QSocketNotifier* notifier_ = nullptr;
};

}  // namespace monitor

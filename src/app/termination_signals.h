#pragma once

#include <QObject>

class QSocketNotifier;

namespace monitor {

// Turns SIGINT and SIGTERM into a Qt signal on the GUI thread. The handler
// only writes one byte into a pipe; everything else happens in the event
// loop, where it is safe to close the window.
class TerminationSignals final : public QObject {
    Q_OBJECT
public:
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;

Q_SIGNALS:
    void termination_requested();

private:
    void drain();

    QSocketNotifier* notifier_ = nullptr;
};

}  // namespace monitor

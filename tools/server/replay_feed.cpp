#include "server/replay_feed.h"

#include <cmath>
#include <cstdio>

namespace simulator {

ReplayFeed::ReplayFeed(ReplayOptions options, Send send, QObject* parent)
    : QObject(parent)
    , options_(std::move(options))
    , send_(std::move(send))
    , reader_(options_.path)
{
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, &ReplayFeed::send_due);
}

void ReplayFeed::start()
{
    start_pass();
    send_due();
}

void ReplayFeed::start_pass()
{
    reader_.rewind();
    read_next_message();
    first_at_ms_ = next_ ? next_->at_ms : 0;
    pass_clock_.start();
}

void ReplayFeed::read_next_message()
{
    try {
        do {
            next_ = reader_.next();
        } while (next_ && !next_->text);
    } catch (const recording::RecordingError& error) {
        // The file was checked at start: it has changed since.
        std::fprintf(stderr, "stream-simulator: replay stopped at line %lld: %s\n",
            static_cast<long long>(error.line), error.what());
        next_.reset();
        options_.loop = false;
    }
}

qint64 ReplayFeed::due_ms(const recording::RecordingEntry& entry) const
{
    return qint64(std::ceil(double(entry.at_ms - first_at_ms_) / options_.speed));
}

void ReplayFeed::send_due()
{
    while (next_ && due_ms(*next_) <= pass_clock_.elapsed()) {
        send_(*next_->text);
        read_next_message();
    }
    if (next_) {
        schedule();
        return;
    }
    if (options_.loop) {
        start_pass();
        // A recording with no message has nothing to loop over.
        if (next_) {
            // The next pass begins on the next turn of the loop, so that a
            // recording of one instant cannot hold the server.
            timer_.start(0);
            return;
        }
    }
    done_ = true;
}

void ReplayFeed::schedule()
{
    timer_.start(int(std::max<qint64>(0, due_ms(*next_) - pass_clock_.elapsed())));
}

}  // namespace simulator

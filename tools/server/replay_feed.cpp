#include "server/replay_feed.h"

#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace simulator {

namespace {

// A QTimer waits at most this long; a longer gap is waited in steps.
constexpr qint64 LONGEST_TIMER_WAIT_MS = std::numeric_limits<int>::max();
// Due times stop here, some 146 million years in: a slow replay of the
// longest recording (2^53 ms at a thousandth of its speed) would not fit an
// integer of milliseconds otherwise.
constexpr double LATEST_DUE_MS = double(std::int64_t(1) << 62);

}  // namespace

ReplayFeed::ReplayFeed(ReplayOptions options, Send send, QObject* parent)
    : ReplayFeed(std::move(options), std::move(send), ElapsedClock(), parent)
{
}

ReplayFeed::ReplayFeed(ReplayOptions options, Send send, ElapsedClock clock, QObject* parent)
    : QObject(parent)
    , options_(std::move(options))
    , send_(std::move(send))
    , clock_(std::move(clock))
    , timer_(new QTimer(this))
{
    if (!clock_) {
        steady_clock_.start();
        clock_ = [this] { return steady_clock_.elapsed(); };
    }
    timer_->setSingleShot(true);
    timer_->setTimerType(Qt::PreciseTimer);
    connect(timer_, &QTimer::timeout, this, &ReplayFeed::send_due);
}

void ReplayFeed::start()
{
    // The file was checked at start; it may have been replaced since.
    try {
        reader_.emplace(options_.path);
    } catch (const std::exception& error) {
        stop(QString::fromUtf8(error.what()));
        return;
    }
    start_pass();
    send_due();
}

void ReplayFeed::stop(const QString& why)
{
    std::fprintf(stderr, "stream-simulator: replay stopped: %s\n", qPrintable(why));
    next_.reset();
    options_.loop = false;
    done_ = true;
}

void ReplayFeed::start_pass()
{
    reader_->rewind();
    read_next_message();
    first_at_ms_ = next_ ? next_->at_ms : 0;
    pass_start_ms_ = clock_();
}

void ReplayFeed::read_next_message()
{
    try {
        do {
            next_ = reader_->next();
        } while (next_ && !next_->text);
    } catch (const recording::RecordingError& error) {
        // The file was checked at start: it has changed since.
        stop(QStringLiteral("line %1: %2").arg(error.line).arg(QString::fromUtf8(error.what())));
    } catch (const std::exception& error) {
        stop(QString::fromUtf8(error.what()));
    }
}

qint64 ReplayFeed::due_ms(const recording::RecordingEntry& entry) const
{
    const double due = std::ceil(double(entry.at_ms - first_at_ms_) / options_.speed);
    return qint64(std::min(due, LATEST_DUE_MS));
}

void ReplayFeed::send_due()
{
    while (next_ && due_ms(*next_) <= pass_elapsed_ms()) {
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
            timer_->start(0);
            return;
        }
    }
    done_ = true;
}

void ReplayFeed::schedule()
{
    const qint64 wait
        = std::clamp<qint64>(due_ms(*next_) - pass_elapsed_ms(), 0, LONGEST_TIMER_WAIT_MS);
    timer_->start(int(wait));
}

}  // namespace simulator

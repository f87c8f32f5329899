#pragma once

#include "build_settings.h"
#include "stream/bounded_message_parse.h"
#include "tokens/clock.h"

#include <QSslConfiguration>
#include <QUrl>
#include <QtGlobal>

#include <chrono>
#include <memory>
#include <optional>

namespace monitor {

// Where and how the stream client connects. The defaults are the production
// values; tests hand in a local server and timings of a few milliseconds.
struct StreamSettings {
    QUrl url = QUrl(QString::fromUtf8(build_settings::MARKET_STREAM_URL));
    // None: the platform default, i.e. the system trust store with peer and
    // host-name verification. Tests give a configuration that trusts a test CA.
    std::optional<QSslConfiguration> tls;
    std::chrono::milliseconds ping_interval { 20000 };
    std::chrono::milliseconds ping_timeout { 20000 };
    std::chrono::milliseconds retry_pause { 5000 };
    // A subscribed connection that answers pings but brings no message: after
    // the first the owner is warned, after the second it counts as lost.
    // Pongs do not count as messages.
    std::chrono::milliseconds silence_warning { 30000 };
    std::chrono::milliseconds silence_timeout { 120000 };
    // TCP connect, TLS handshake and HTTP upgrade together.
    std::chrono::milliseconds open_timeout { 30000 };
    // How long a close we started may wait for the server's close frame.
    std::chrono::milliseconds close_timeout { 2000 };
    qint64 max_incoming_message_size = qint64(MAX_MESSAGE_BYTES);

    // Received messages wait in a queue and are handled in order, each one
    // whole, for about this long a turn of the event loop; then the loop runs
    // (pings, timers, the window) and the next turn goes on.
    std::chrono::milliseconds message_work_slice { 4 };
    // What may wait unhandled, in bytes: the queue, and below it the socket's
    // own read buffer. While the queue is over its bound the socket is not
    // read and TCP holds the rest at the server.
    qint64 max_queued_message_bytes = 4 * qint64(MAX_MESSAGE_BYTES);
    // The WebSocket decodes all the socket has buffered in one turn, so the
    // buffer is small; but it reads a frame only once the socket has all of
    // it, so while one larger frame comes the buffer grows to hold the largest
    // message. A TLS socket has two: the bytes received, and those decrypted.
    qint64 socket_read_buffer_bytes = 128 * 1024;
    // A queue that stays over its bound this long is reported as a backlog;
    // it ends when the queue is down to half its bound.
    std::chrono::milliseconds backlog_warning { 2000 };
    // A socket held for more than half of this stretch is a backlog too: a
    // hold that works keeps the queue under its bound while the server waits.
    std::chrono::milliseconds backlog_hold_window { 5000 };
    // A frame begun and not finished this long ends the connection as a read
    // time-out, whether the socket is held or not.
    std::chrono::milliseconds frame_timeout { 10000 };
    // Measures the slices of work; none: a steady clock.
    std::shared_ptr<const Clock> work_clock;
};

}  // namespace monitor

#pragma once

#include "build_settings.h"
#include "stream/bounded_message_parse.h"

#include <QSslConfiguration>
#include <QUrl>
#include <QtGlobal>

#include <chrono>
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
};

}  // namespace monitor

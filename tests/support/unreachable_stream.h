#pragma once

#include <chrono>

#include <QUrl>

#include "stream/stream_settings.h"

namespace monitor::test {

// A stream nobody serves (port 1 on loopback): a window under test stays
// disconnected and retries after `retry_pause`, never reaching the network.
inline StreamSettings unreachable_stream(
    std::chrono::milliseconds retry_pause = std::chrono::milliseconds(50))
{
    StreamSettings settings;
    settings.url = QUrl(QStringLiteral("ws://127.0.0.1:1/ws?meme"));
    settings.retry_pause = retry_pause;
    return settings;
}

}  // namespace monitor::test

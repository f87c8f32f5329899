#include "stream_status_text.h"

namespace monitor {

namespace {

// 5000 ms reads "5"; a time that is not whole seconds keeps its fraction.
QString seconds_text(std::chrono::milliseconds duration)
{
    return QString::number(double(duration.count()) / 1000.0);
}

QString failure_reason(const StreamEvent& event)
{
    if (event.silence.count() > 0) {
        return seconds_text(event.silence) + QStringLiteral(" 秒未收到数据");
    }
    return event.reason;
}

}  // namespace

QString stream_status_text(const StreamEvent& event)
{
    switch (event.kind) {
    case StreamEvent::Kind::Connecting:
        return QStringLiteral("正在连接...");
    case StreamEvent::Kind::Connected:
    case StreamEvent::Kind::Resumed:
    case StreamEvent::Kind::BacklogCleared:
        return QStringLiteral("✅ 已连接");
    case StreamEvent::Kind::Silent:
        return QStringLiteral("⚠ 已连接，但 ") + seconds_text(event.silence)
            + QStringLiteral(" 秒未收到数据");
    case StreamEvent::Kind::Backlogged:
        return QStringLiteral("⚠ 数据积压: %1 条消息待处理").arg(event.waiting);
    case StreamEvent::Kind::Failed:
        return QStringLiteral("❌ 连接断开: ") + failure_reason(event) + QStringLiteral(", ")
            + seconds_text(event.retry_pause) + QStringLiteral("秒后重试...");
    }
    return {};
}

}  // namespace monitor

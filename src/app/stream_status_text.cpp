#include "stream_status_text.h"

#include "connection_failure_text.h"
#include "seconds_text.h"

namespace monitor {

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
        return QStringLiteral("❌ 连接断开: ") + connection_failure_text(event)
            + QStringLiteral(", ") + seconds_text(event.retry_pause)
            + QStringLiteral("秒后重试...");
    }
    return {};
}

}  // namespace monitor

#include "stream_status_text.h"

namespace monitor {

namespace {

// 5000 ms reads "5"; a pause that is not whole seconds keeps its fraction.
QString seconds_text(std::chrono::milliseconds pause)
{
    return QString::number(double(pause.count()) / 1000.0);
}

}  // namespace

QString stream_status_text(const StreamEvent& event)
{
    switch (event.kind) {
    case StreamEvent::Kind::Connecting:
        return QStringLiteral("正在连接...");
    case StreamEvent::Kind::Connected:
        return QStringLiteral("✅ 已连接");
    case StreamEvent::Kind::Failed:
        return QStringLiteral("❌ 连接断开: ") + event.reason + QStringLiteral(", ")
            + seconds_text(event.retry_pause) + QStringLiteral("秒后重试...");
    }
    return {};
}

}  // namespace monitor

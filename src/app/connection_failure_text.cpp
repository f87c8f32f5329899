#include "connection_failure_text.h"

#include "seconds_text.h"
#include "views/single_line_text.h"

namespace monitor {

namespace {

using Cause = ConnectionFailure::Cause;

QString quoted(const QString& text)
{
    return single_line_text(text, STATUS_DETAIL_MAX_CHARS);
}

// "中文 (Qt's words)", or the Chinese alone when Qt said nothing.
QString with_qt_text(const QString& words, const QString& qt_text)
{
    const QString detail = quoted(qt_text);
    if (detail.isEmpty())
        return words;
    return words + QStringLiteral(" (") + detail + QStringLiteral(")");
}

QString socket_error_words(QAbstractSocket::SocketError error)
{
    switch (error) {
    case QAbstractSocket::HostNotFoundError:
        return QStringLiteral("找不到服务器");
    case QAbstractSocket::ConnectionRefusedError:
        return QStringLiteral("服务器拒绝连接");
    case QAbstractSocket::SocketTimeoutError:
        return QStringLiteral("连接超时");
    case QAbstractSocket::RemoteHostClosedError:
        return QStringLiteral("服务器断开了连接");
    case QAbstractSocket::NetworkError:
        return QStringLiteral("网络错误");
    case QAbstractSocket::SslHandshakeFailedError:
    case QAbstractSocket::SslInternalError:
    case QAbstractSocket::SslInvalidUserDataError:
        return QStringLiteral("TLS 安全连接失败");
    case QAbstractSocket::ProxyConnectionRefusedError:
    case QAbstractSocket::ProxyConnectionClosedError:
    case QAbstractSocket::ProxyConnectionTimeoutError:
    case QAbstractSocket::ProxyNotFoundError:
    case QAbstractSocket::ProxyProtocolError:
    case QAbstractSocket::ProxyAuthenticationRequiredError:
        return QStringLiteral("代理连接失败");
    default:
        return QStringLiteral("无法建立连接");
    }
}

QString closed_by_server(const ConnectionFailure& failure)
{
    QString text = QStringLiteral("服务器关闭了连接，代码 %1").arg(failure.close_code);
    const QString reason = quoted(failure.qt_text);
    if (!reason.isEmpty())
        text += QStringLiteral(": ") + reason;
    return text;
}

}  // namespace

QString connection_failure_text(const StreamEvent& event)
{
    const ConnectionFailure& failure = event.failure;
    switch (failure.cause) {
    case Cause::Raised:
        return quoted(event.reason);
    case Cause::SocketError:
        return with_qt_text(socket_error_words(failure.socket_error), failure.qt_text);
    case Cause::OpenTimedOut:
        return QStringLiteral("连接超时: %1 秒内未能建立连接").arg(seconds_text(failure.waited));
    case Cause::SendFailed:
        return with_qt_text(QStringLiteral("订阅消息发送失败"), failure.qt_text);
    case Cause::ConnectionLost:
        return with_qt_text(QStringLiteral("连接中断，未经关闭握手"), failure.qt_text);
    case Cause::ClosedByServer:
        return closed_by_server(failure);
    case Cause::ReadTimedOut:
        return with_qt_text(
            QStringLiteral("读取超时: 一条消息中途停止传输，本机已断开连接"), failure.qt_text);
    case Cause::MessageTooBig:
        return with_qt_text(QStringLiteral("消息过大，本机已拒收并断开连接"),
            QStringLiteral("%1: %2").arg(failure.close_code).arg(failure.qt_text));
    case Cause::PingUnanswered:
        return QStringLiteral("心跳超时: %1 秒内未收到服务器回应")
            .arg(seconds_text(failure.waited));
    case Cause::Silence:
        return seconds_text(failure.waited) + QStringLiteral(" 秒未收到数据");
    }
    return quoted(event.reason);
}

}  // namespace monitor

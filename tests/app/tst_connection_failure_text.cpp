// The words a trader reads when a connection fails: Chinese for each way it
// can end, Qt's English kept after them where it adds detail, a server's
// close reason or a raised failure's text quoted as one cut line.

#include <QtTest>

#include "connection_failure_text.h"

using namespace monitor;
using namespace std::chrono_literals;
using Cause = ConnectionFailure::Cause;

Q_DECLARE_METATYPE(monitor::ConnectionFailure)

namespace {

ConnectionFailure socket_error(QAbstractSocket::SocketError error, const QString& qt_text)
{
    ConnectionFailure failure;
    failure.cause = Cause::SocketError;
    failure.socket_error = error;
    failure.qt_text = qt_text;
    return failure;
}

ConnectionFailure closed(Cause cause, int code, const QString& reason)
{
    ConnectionFailure failure;
    failure.cause = cause;
    failure.close_code = code;
    failure.qt_text = reason;
    return failure;
}

ConnectionFailure waited(Cause cause, std::chrono::milliseconds time)
{
    ConnectionFailure failure;
    failure.cause = cause;
    failure.waited = time;
    return failure;
}

}  // namespace

class ConnectionFailureTextTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void words_each_failure_data()
    {
        QTest::addColumn<ConnectionFailure>("failure");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("expected");
        QTest::newRow("host not found")
            << socket_error(QAbstractSocket::HostNotFoundError, QStringLiteral("Host not found"))
            << QString() << QStringLiteral("找不到服务器 (Host not found)");
        QTest::newRow("connection refused")
            << socket_error(
                   QAbstractSocket::ConnectionRefusedError, QStringLiteral("Connection refused"))
            << QString() << QStringLiteral("服务器拒绝连接 (Connection refused)");
        QTest::newRow("socket time-out")
            << socket_error(QAbstractSocket::SocketTimeoutError, QStringLiteral("Socket timed out"))
            << QString() << QStringLiteral("连接超时 (Socket timed out)");
        QTest::newRow("certificate not trusted")
            << socket_error(QAbstractSocket::SslHandshakeFailedError,
                   QStringLiteral("The issuer certificate could not be found"))
            << QString()
            << QStringLiteral("TLS 安全连接失败 (The issuer certificate could not be found)");
        QTest::newRow("closed before the upgrade")
            << socket_error(QAbstractSocket::RemoteHostClosedError,
                   QStringLiteral("The remote host closed the connection"))
            << QString()
            << QStringLiteral("服务器断开了连接 (The remote host closed the connection)");
        QTest::newRow("other socket error, no words from Qt")
            << socket_error(QAbstractSocket::UnknownSocketError, QString()) << QString()
            << QStringLiteral("无法建立连接");
        QTest::newRow("open time-out") << waited(Cause::OpenTimedOut, 10000ms) << QString()
                                       << QStringLiteral("连接超时: 10 秒内未能建立连接");
        ConnectionFailure lost;
        lost.cause = Cause::ConnectionLost;
        QTest::newRow("connection lost, no error yet")
            << lost << QString() << QStringLiteral("连接中断，未经关闭握手");
        lost.socket_error = QAbstractSocket::NetworkError;
        lost.qt_text = QStringLiteral("Network unreachable");
        QTest::newRow("connection lost with Qt's words")
            << lost << QString() << QStringLiteral("连接中断，未经关闭握手 (Network unreachable)");
        QTest::newRow("closed by the server")
            << closed(Cause::ClosedByServer, 1001, QStringLiteral("bye")) << QString()
            << QStringLiteral("服务器关闭了连接，代码 1001: bye");
        QTest::newRow("closed by the server, no reason") << closed(Cause::ClosedByServer, 4000,
            QString()) << QString() << QStringLiteral("服务器关闭了连接，代码 4000");
        QTest::newRow("read time-out on this side")
            << closed(Cause::ReadTimedOut, 1001,
                   QStringLiteral("Timeout when reading data from socket."))
            << QString()
            << QStringLiteral("读取超时: 一条消息中途停止传输，本机已断开连接 (Timeout when "
                              "reading data from socket.)");
        QTest::newRow("message over the size cap")
            << closed(Cause::MessageTooBig, 1009, QStringLiteral("Received message is too big."))
            << QString()
            << QStringLiteral(
                   "消息过大，本机已拒收并断开连接 (1009: Received message is too big.)");
        QTest::newRow("keep-alive") << waited(Cause::PingUnanswered, 20000ms) << QString()
                                    << QStringLiteral("心跳超时: 20 秒内未收到服务器回应");
        ConnectionFailure send;
        send.cause = Cause::SendFailed;
        send.qt_text = QStringLiteral("Socket is not connected");
        QTest::newRow("subscription not sent")
            << send << QString() << QStringLiteral("订阅消息发送失败 (Socket is not connected)");
        QTest::newRow("raised failure kept as raised")
            << ConnectionFailure {} << QStringLiteral("parse error at line 1")
            << QStringLiteral("parse error at line 1");
    }

    void words_each_failure()
    {
        QFETCH(ConnectionFailure, failure);
        QFETCH(QString, reason);
        QFETCH(QString, expected);
        QCOMPARE(connection_failure_text(StreamEvent::failed(failure, reason, 5000ms)), expected);
    }

    // A close reason is the server's to choose and a raised failure may quote
    // what the stream sent: either stays one line of bounded length, its
    // markup kept as text for the plain-text status line.
    void quoted_texts_stay_one_cut_line_data()
    {
        QTest::addColumn<ConnectionFailure>("failure");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("expected");
        const QString image = QStringLiteral(R"(<img src="x" width="20000" height="20000">)");
        QTest::newRow("image markup as close reason") << closed(Cause::ClosedByServer, 4000,
            image) << QString() << QStringLiteral("服务器关闭了连接，代码 4000: ") + image;
        QTest::newRow("line breaks and an override in the close reason")
            << closed(Cause::ClosedByServer, 4000, QStringLiteral("a\r\nb\u202Ec")) << QString()
            << QStringLiteral("服务器关闭了连接，代码 4000: abc");
        const QString long_text = QString(500, QLatin1Char('<'));
        QTest::newRow("long raised text is cut")
            << ConnectionFailure {} << long_text
            << QString(159, QLatin1Char('<')) + QStringLiteral("…");
        QTest::newRow("raised text with a NUL and a line break")
            << ConnectionFailure {}
            << QStringLiteral("last read: '") + QChar(u'\0') + QStringLiteral("<b>\n'")
            << QStringLiteral("last read: '<b>'");
    }

    void quoted_texts_stay_one_cut_line()
    {
        QFETCH(ConnectionFailure, failure);
        QFETCH(QString, reason);
        QFETCH(QString, expected);
        QCOMPARE(connection_failure_text(StreamEvent::failed(failure, reason, 5000ms)), expected);
    }
};

QTEST_APPLESS_MAIN(ConnectionFailureTextTest)
#include "tst_connection_failure_text.moc"

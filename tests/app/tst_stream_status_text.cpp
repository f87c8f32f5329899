// The status line's words for the stream client's events: byte for byte, and
// the retry figure taken from the configured pause.

#include <QtTest>

#include "stream_status_text.h"

using namespace monitor;
using namespace std::chrono_literals;

Q_DECLARE_METATYPE(monitor::StreamEvent)

class StreamStatusTextTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void words_each_event_data()
    {
        QTest::addColumn<StreamEvent>("event");
        QTest::addColumn<QString>("expected");
        QTest::newRow("connecting") << StreamEvent::connecting() << QStringLiteral("正在连接...");
        QTest::newRow("connected") << StreamEvent::connected() << QStringLiteral("✅ 已连接");
        QTest::newRow("failed, production pause")
            << StreamEvent::failed(QStringLiteral("Connection refused"), 5000ms)
            << QStringLiteral("❌ 连接断开: Connection refused, 5秒后重试...");
        QTest::newRow("failed, one second") << StreamEvent::failed(QStringLiteral("parse error"),
            1000ms) << QStringLiteral("❌ 连接断开: parse error, 1秒后重试...");
        QTest::newRow("failed, pause with a fraction") << StreamEvent::failed(
            QStringLiteral("x"), 1500ms) << QStringLiteral("❌ 连接断开: x, 1.5秒后重试...");
        QTest::newRow("failed, reason kept as raised")
            << StreamEvent::failed(QStringLiteral("连接 closed with code 1009: too big"), 5000ms)
            << QStringLiteral("❌ 连接断开: 连接 closed with code 1009: too big, 5秒后重试...");
        QTest::newRow("failed, empty reason") << StreamEvent::failed(QString(), 5000ms)
                                              << QStringLiteral("❌ 连接断开: , 5秒后重试...");
    }

    void words_each_event()
    {
        QFETCH(StreamEvent, event);
        QFETCH(QString, expected);
        QCOMPARE(stream_status_text(event), expected);
    }
};

QTEST_APPLESS_MAIN(StreamStatusTextTest)
#include "tst_stream_status_text.moc"

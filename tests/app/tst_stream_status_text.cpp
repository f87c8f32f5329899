// The status line's words for the stream client's events: byte for byte, and
// the retry figure taken from the configured pause.

#include <QtTest>

#include "stream_status_text.h"

using namespace monitor;
using namespace std::chrono_literals;

// QtTest keeps the values of a data row by their metatype, so StreamEvent has to be declared as
// one before it can be a column type or be fetched with QFETCH.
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
        QTest::newRow("silent, production warning")
            << StreamEvent::silent(30000ms) << QStringLiteral("⚠ 已连接，但 30 秒未收到数据");
        QTest::newRow("silent, shortened warning")
            << StreamEvent::silent(250ms) << QStringLiteral("⚠ 已连接，但 0.25 秒未收到数据");
        QTest::newRow("resumed after a silence")
            << StreamEvent::resumed() << QStringLiteral("✅ 已连接");
        QTest::newRow("backlog") << StreamEvent::backlogged(1234)
                                 << QStringLiteral("⚠ 数据积压: 1234 条消息待处理");
        QTest::newRow("backlog cleared")
            << StreamEvent::backlog_cleared() << QStringLiteral("✅ 已连接");
        QTest::newRow("failed by silence, production times") << StreamEvent::failed_by_silence(
            120000ms, 5000ms) << QStringLiteral("❌ 连接断开: 120 秒未收到数据, 5秒后重试...");
        QTest::newRow("failed by silence, shortened times") << StreamEvent::failed_by_silence(
            8000ms, 1000ms) << QStringLiteral("❌ 连接断开: 8 秒未收到数据, 1秒后重试...");
    }

    void words_each_event()
    {
        QFETCH(StreamEvent, event);
        QFETCH(QString, expected);
        // The comparison is exact, so spacing counts too: the silence figure has a space before
        // its unit, the retry figure has none.
        QCOMPARE(stream_status_text(event), expected);
    }
};

QTEST_APPLESS_MAIN(StreamStatusTextTest)
#include "tst_stream_status_text.moc"

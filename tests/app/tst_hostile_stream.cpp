// The real window and stream client against a local server that sends what
// no honest service would: every such message fails only its connection, the
// client pauses and reconnects as for invalid JSON, the next good batch is
// stored, and every diagnostic stays one short line.

#include <memory>

#include <QElapsedTimer>
#include <QLabel>
#include <QStringList>
#include <QTimer>
#include <QtTest>

#include "app/window_harness.h"
#include "local_ws_server.h"
#include "stream/bounded_message_parse.h"
#include "token_monitor.h"

using namespace monitor;
using monitor::test::LocalWsServer;
using json = nlohmann::json;

namespace {

// Each test drives one Harness: a window with its stream client connects to a LocalWsServer in the
// same process, the server sends crafted text, and the outcome is read from the status label, the
// connection count, the store and the printed lines. The data-driven test breaks the connection
// and then needs the same window to recover; the second test sends text that must fail a single
// record and leave the connection up. A harness has to be started successfully before its window
// is used.
constexpr int WAIT_MS = 10000;
// Serves both as the client's configured pause and as the bound the reconnect is timed against, so
// the two cannot drift apart.
constexpr int RETRY_PAUSE_MS = 300;
const QString CONNECTED = QStringLiteral("✅ 已连接");
const QString FAILURE_START = QStringLiteral("❌ 连接断开: ");

// Splices d in as raw text, so the caller must pass a complete JSON value. Building by hand lets a
// row carry text that a JSON library would not write, such as 1e400.
QByteArray new_tokens_message(const QByteArray& d)
{
    return "{\"stream\":\"w3w@pulse-rank@56_new_tokens\",\"d\":" + d + "}";
}

// The extra text goes in just before the closing brace, so it must be empty or begin with a comma.
QByteArray scoring_record(const QByteArray& address, const QByteArray& extra = {})
{
    return "{\"contractAddress\":\"" + address
        + "\",\"exclusive\":1,\"progress\":0.5,\"holders\":100,\"liquidity\":5000" + extra + "}";
}

// A line is one line when nothing in it could move the terminal to another.
bool is_one_short_line(const QString& line)
{
    // The test below 0x20 also catches ESC and NUL, not just CR and LF; U+2028 and U+2029 are
    // Unicode's line and paragraph separators.
    for (const QChar c : line) {
        if (c.unicode() < 0x20 || c.unicode() == 0x2028 || c.unicode() == 0x2029)
            return false;
    }
    return line.size() <= 300;
}

struct Harness : test::WindowHarness {
    LocalWsServer server;

    bool start()
    {
        if (!server.listen())
            return false;
        open([this](MonitorOptions& options) {
            options.stream.url = server.url();
            options.stream.retry_pause = std::chrono::milliseconds(RETRY_PAUSE_MS);
        });
        // Refreshes run when a test calls for them, so it knows every line.
        window->gui_refresh_timer()->stop();
        window->start_websocket_task();
        return true;
    }

    QString status() const { return window->status_label()->text(); }
    bool stored(const std::string& address) const
    {
        return window->store().all_tokens_pool().count(address) != 0;
    }
};

}  // namespace

class HostileStreamTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void hostile_message_fails_only_its_connection_data()
    {
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<QString>("cause");

        const QString too_deep = QStringLiteral("message nested deeper than 64 levels");
        QTest::newRow("record field nested 130000 levels") << new_tokens_message("["
            + scoring_record("0xdeep",
                ",\"holdersTop10Percent\":" + QByteArray(130000, '[') + QByteArray(130000, ']'))
            + "]") << too_deep;
        // The brackets balance, so depth is the sole defect; here it sits in the stream name,
        // outside any record.
        QTest::newRow("stream name nested 50000 levels") << QByteArray(
            "{\"d\":[],\"stream\":" + QByteArray(50000, '[') + QByteArray(50000, ']') + "}")
                                                         << too_deep;
        // The x characters alone equal the cap, and the envelope around them pushes the message
        // over it. 1009 is the WebSocket close code for a message that is too big.
        QTest::newRow("message over the size cap")
            << new_tokens_message("[\"" + QByteArray(qsizetype(MAX_MESSAGE_BYTES), 'x') + "\"]")
            << QStringLiteral("1009: Received message is too big.");
        // 150000 copies of "{}," and a final "{}" make 150001 empty objects in valid JSON, far
        // under the nesting limit but over 100000 values.
        QTest::newRow("too many values")
            << new_tokens_message("[" + QByteArray("{},").repeated(150000) + "{}]")
            << QStringLiteral("message holds more than 100000 values");
        // 1e400 is valid JSON grammar, but a double ends near 1.8e308.
        QTest::newRow("number beyond the double range")
            << new_tokens_message("[" + scoring_record("0xbig", ",\"marketCap\":1e400") + "]")
            << QStringLiteral("number overflow");
    }

    void hostile_message_fails_only_its_connection()
    {
        QFETCH(QByteArray, message);
        QFETCH(QString, cause);

        Harness h;
        QVERIFY(h.start());
        QTRY_COMPARE_WITH_TIMEOUT(h.status(), CONNECTED, WAIT_MS);

        h.server.send_text(QString::fromUtf8(message));
        QTRY_VERIFY_WITH_TIMEOUT(h.status().startsWith(FAILURE_START), WAIT_MS);
        QElapsedTimer paused;
        paused.start();
        QVERIFY2(h.status().contains(cause), qPrintable(h.status()));
        QVERIFY(h.status().size() < 200);

        // Two means the first connection plus exactly one retry.
        QTRY_COMPARE_WITH_TIMEOUT(h.server.connection_count(), 2, WAIT_MS);
        // The timer starts when polling notices the failure, slightly after the pause began, so 50
        // ms of slack is allowed: anything from 250 ms passes.
        QVERIFY2(paused.elapsed() >= RETRY_PAUSE_MS - 50,
            qPrintable(QStringLiteral("reconnected after %1 ms").arg(paused.elapsed())));
        QTRY_COMPARE_WITH_TIMEOUT(h.status(), CONNECTED, WAIT_MS);
        h.server.send_text(
            QString::fromUtf8(new_tokens_message("[" + scoring_record("0xgood") + "]")));
        QTRY_VERIFY_WITH_TIMEOUT(h.stored("0xgood"), WAIT_MS);

        // One entry proves that no record from the hostile message, such as 0xdeep or 0xbig, was
        // stored before it failed.
        QCOMPARE(h.window->store().all_tokens_pool().size(), std::size_t(1));
        h.window->update_display();
        for (const QString& line : h.printed)
            QVERIFY2(is_one_short_line(line), qPrintable(line));
    }

    // The JSON grammar allows an escape of half a UTF-16 pair; the name
    // decodes with U+FFFD in its place and nothing else of the batch changes.
    void lone_surrogate_escape_costs_only_its_character_data()
    {
        QTest::addColumn<QByteArray>("name_in_json");
        QTest::addColumn<QString>("name_shown");

        const QString replacement(QChar(0xFFFD));
        QTest::newRow("lone high surrogate")
            << QByteArray(R"(A\ud800B)") << QStringLiteral("A") + replacement + QStringLiteral("B");
        QTest::newRow("lone low surrogate")
            << QByteArray(R"(A\uDC00B)") << QStringLiteral("A") + replacement + QStringLiteral("B");
        QTest::newRow("high surrogate, then a plain escape")
            << QByteArray(R"(\ud800\u0041)") << replacement + QStringLiteral("A");
        QTest::newRow("high surrogate ends the text")
            << QByteArray(R"(A\ud800)") << QStringLiteral("A") + replacement;
        QTest::newRow("two highs, then a low")
            << QByteArray(R"(\ud800\ud83d\ude00)") << replacement + QString::fromUtf8("\U0001F600");
        QTest::newRow("escaped backslash beside a lone low")
            << QByteArray(R"(\\ud800\udc00)") << QStringLiteral("\\ud800") + replacement;
    }

    void lone_surrogate_escape_costs_only_its_character()
    {
        QFETCH(QByteArray, name_in_json);
        QFETCH(QString, name_shown);

        Harness h;
        QVERIFY(h.start());
        QTRY_COMPARE_WITH_TIMEOUT(h.status(), CONNECTED, WAIT_MS);
        QByteArray batch = "[";
        for (int i = 0; i < 50; ++i) {
            const QByteArray name = i == 25 ? name_in_json : "Token " + QByteArray::number(i);
            batch += (i > 0 ? "," : "")
                + scoring_record("0x" + QByteArray::number(i), ",\"name\":\"" + name + "\"");
        }
        h.server.send_text(QString::fromUtf8(new_tokens_message(batch + "]")));

        QTRY_COMPARE_WITH_TIMEOUT(
            h.window->store().all_tokens_pool().size(), std::size_t(50), WAIT_MS);
        const json name = h.window->store().all_tokens_pool().at("0x25")->at("name");
        QCOMPARE(QString::fromStdString(name.get<std::string>()), name_shown);
        QCOMPARE(h.status(), CONNECTED);
        QCOMPARE(h.server.connection_count(), 1);
    }

    // A text that the stream sent can reach a diagnostic twice: the failure
    // of its element, and every refresh while its token is ranked.
    void received_text_stays_on_one_line()
    {
        Harness h;
        QVERIFY(h.start());
        QTRY_COMPARE_WITH_TIMEOUT(h.status(), CONNECTED, WAIT_MS);
        // The doubled backslashes send JSON escapes, which parsing turns into a real newline, CR,
        // ESC and NUL. The 500 extra letters exceed the 300 allowed, so the text must be shortened
        // as well as escaped.
        const QByteArray forged
            = ",\"socials\":\"x\\nCaught exception: forged\\r\\u2028\\u001b[2J\\u0000"
            + QByteArray(500, 'y') + "\"";

        // The token has to be stored first, so that the update has something to change and the
        // refresh something to rank.
        h.server.send_text(
            QString::fromUtf8(new_tokens_message("[" + scoring_record("0xranked") + "]")));
        QTRY_VERIFY_WITH_TIMEOUT(h.stored("0xranked"), WAIT_MS);
        h.server.send_text(
            QString::fromUtf8("{\"stream\":\"w3w@pulse-rank@56_update_tokens\",\"d\":["
                + scoring_record("0xranked", forged) + "]}"));
        QTRY_COMPARE_WITH_TIMEOUT(h.printed.size(), 1, WAIT_MS);
        h.window->update_display();

        QCOMPARE(h.printed.size(), 2);
        QVERIFY2(h.printed[0].startsWith(QStringLiteral("Caught exception: ")),
            qPrintable(h.printed[0]));
        QVERIFY2(h.printed[1].startsWith(QStringLiteral("ERROR: UI刷新时发生错误: ")),
            qPrintable(h.printed[1]));
        for (const QString& line : h.printed) {
            QVERIFY2(is_one_short_line(line), qPrintable(line));
            // Looks for a backslash followed by n: the newline must appear escaped, not be dropped
            // or printed raw.
            QVERIFY2(
                line.contains(QStringLiteral("x\\nCaught exception: forged")), qPrintable(line));
        }
        QCOMPARE(h.status(), CONNECTED);
    }
};

QTEST_MAIN(HostileStreamTest)
#include "tst_hostile_stream.moc"

// One client's replay: the recorded texts in order from the first line,
// events skipped, none before its recorded gap divided by the speed, and
// with --loop the recording again from its start.

#include "recording/recording_lines.h"
#include "server/replay_feed.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <QTest>
#include <zstd.h>

#include <QTimer>

#include <fstream>
#include <limits>

using simulator::ReplayFeed;
using simulator::ReplayOptions;

namespace {

// The time is read when the text is handed over, from a clock started before the feed, so it can
// exceed the time since start() but not fall short of it.
struct Sent {
    std::string text;
    qint64 at_ms;
};

std::string write_recording(const QTemporaryDir& dir, const std::string& content)
{
    const std::string path = dir.filePath(QStringLiteral("replay.jsonl")).toStdString();
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before its path is returned.
    std::ofstream(path, std::ios::binary) << content;
    return path;
}

// Three messages over 600 ms, a reconnect among them.
std::string three_messages()
{
    // Counted from the first message, b is due after 300 ms and c after 600 ms; the 100 ms before
    // a are not waited for.
    return recording::message_line(100, "a") + recording::reconnect_line(150, "gone")
        + recording::message_line(400, "b") + recording::message_line(700, "c");
}

}  // namespace

class ReplayFeedTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void sends_the_texts_at_their_gaps_data()
    {
        QTest::addColumn<double>("speed");
        QTest::newRow("as recorded") << 1.0;
        QTest::newRow("four times faster") << 4.0;
    }

    void sends_the_texts_at_their_gaps()
    {
        QFETCH(double, speed);
        QTemporaryDir dir;
        ReplayOptions options;
        options.path = write_recording(dir, three_messages());
        options.speed = speed;
        std::vector<Sent> sent;
        QElapsedTimer clock;
        clock.start();
        ReplayFeed feed(options, [&](const std::string& text) {
            sent.push_back({ text, clock.elapsed() });
        });
        feed.start();
        // No event loop has run yet, so start() itself must have sent this text.
        QCOMPARE(sent.size(), std::size_t(1));  // the first line at once
        QTRY_VERIFY(feed.done());
        QCOMPARE(sent.size(), std::size_t(3));
        const std::vector<std::string> texts = { sent[0].text, sent[1].text, sent[2].text };
        QCOMPARE(texts, (std::vector<std::string> { "a", "b", "c" }));
        // Never early; late only as far as the machine is slow.
        QVERIFY(sent[1].at_ms >= qint64(std::ceil(300 / speed)));
        // At speed 4 the bounds are 75 ms for b and 150 ms for c; at speed 1 they are 300 and 600.
        QVERIFY(sent[2].at_ms >= qint64(std::ceil(600 / speed)));
    }

    // The recorder's start line is an event, and a .zst recording reads as
    // its text: the replay sends the same messages.
    void replays_a_compressed_recording_with_its_start_line()
    {
        QTemporaryDir dir;
        const std::string text = recording::start_line(1'767'225'600'000) + three_messages();
        std::string packed(ZSTD_compressBound(text.size()), '\0');
        packed.resize(ZSTD_compress(packed.data(), packed.size(), text.data(), text.size(), 3));
        ReplayOptions options;
        options.path = dir.filePath(QStringLiteral("replay.jsonl.zst")).toStdString();
        std::ofstream(options.path, std::ios::binary) << packed;
        options.speed = 100.0;
        std::vector<std::string> sent;
        ReplayFeed feed(options, [&](const std::string& text) { sent.push_back(text); });
        feed.start();
        QTRY_VERIFY(feed.done());
        QCOMPARE(sent, (std::vector<std::string> { "a", "b", "c" }));
    }

    void loops_from_the_first_line()
    {
        QTemporaryDir dir;
        ReplayOptions options;
        options.path = write_recording(dir, three_messages());
        options.speed = 20.0;
        options.loop = true;
        std::vector<std::string> texts;
        ReplayFeed feed(options, [&](const std::string& text) { texts.push_back(text); });
        feed.start();
        // Seven texts are two full rounds and the start of a third. At speed 20 the 600 ms of one
        // round shrink to 30 ms.
        QTRY_VERIFY(texts.size() >= 7);
        QVERIFY(!feed.done());
        // Index 3 must be a again, and an event sent as a text would shift the pattern and fail
        // here.
        for (std::size_t i = 0; i < texts.size(); ++i)
            QCOMPARE(texts[i], std::string(1, char('a' + i % 3)));
    }

    // A QTimer waits at most 2^31 - 1 ms: a longer gap is waited in steps,
    // each as long as a timer allows, and its message still comes on time.
    // The clock is the test's, and the test fires the feed's timer itself.
    void a_long_gap_is_waited_in_steps_data()
    {
        QTest::addColumn<qint64>("gap_ms");
        QTest::addColumn<double>("speed");
        QTest::newRow("2^31 ms") << (qint64(1) << 31) << 1.0;
        QTest::newRow("2^32 + 1 ms") << (qint64(1) << 32) + 1 << 1.0;
        QTest::newRow("2^40 ms at half speed") << (qint64(1) << 40) << 0.5;
        QTest::newRow("2^53 ms") << (qint64(1) << 53) << 1.0;
    }

    void a_long_gap_is_waited_in_steps()
    {
        QFETCH(qint64, gap_ms);
        QFETCH(double, speed);
        constexpr qint64 LONGEST_TIMER_WAIT_MS = std::numeric_limits<int>::max();
        QTemporaryDir dir;
        ReplayOptions options;
        options.path = write_recording(
            dir, recording::message_line(0, "a") + recording::message_line(gap_ms, "b"));
        options.speed = speed;
        qint64 now_ms = 0;
        std::vector<std::string> texts;
        ReplayFeed feed(
            options, [&](const std::string& text) { texts.push_back(text); },
            [&now_ms] { return now_ms; });
        feed.start();
        QCOMPARE(texts, std::vector<std::string> { "a" });
        auto* timer = feed.findChild<QTimer*>();
        QVERIFY(timer);
        const qint64 due_ms = qint64(double(gap_ms) / speed);

        for (const qint64 at : { qint64(0), due_ms / 2, due_ms - 1 }) {
            now_ms = at;
            if (at > 0) {
                timer->start(0);  // as if its wait had passed
                QTest::qWait(20);
            }
            QCOMPARE(texts.size(), std::size_t(1));
            QVERIFY(timer->isActive());
            QCOMPARE(qint64(timer->interval()), std::min(due_ms - at, LONGEST_TIMER_WAIT_MS));
        }
        now_ms = due_ms;
        timer->start(0);
        QTRY_VERIFY(feed.done());
        QCOMPARE(texts, (std::vector<std::string> { "a", "b" }));
    }

    void a_recording_without_messages_sends_nothing_data()
    {
        QTest::addColumn<bool>("loop");
        QTest::newRow("once") << false;
        QTest::newRow("looped") << true;
    }

    void a_recording_without_messages_sends_nothing()
    {
        QFETCH(bool, loop);
        QTemporaryDir dir;
        ReplayOptions options;
        options.path = write_recording(dir, recording::reconnect_line(5, "refused"));
        options.loop = loop;
        int sent = 0;
        ReplayFeed feed(options, [&](const std::string&) { ++sent; });
        feed.start();
        // With nothing to send, the feed must be done as soon as start() returns, even when
        // looping.
        QVERIFY(feed.done());
        // Runs the event loop so that a timer left behind by the feed would show up in the count.
        QTest::qWait(50);
        QCOMPARE(sent, 0);
    }
};

QTEST_GUILESS_MAIN(ReplayFeedTest)
#include "tst_replay_feed.moc"

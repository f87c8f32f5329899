// Alerts without noise, on a clock that moves only when told: a token is
// announced once in a session, announcements merge over ten seconds.

#include "tokens/alert_batcher.h"

#include <QtTest>

using namespace monitor;

namespace {

// A new empty record for each call. Most tests look only at addresses; the last one compares the
// record's pointer.
TokenRecord record()
{
    return std::make_shared<CompactRecord>();
}

// Keeps the batch's order, so a comparison covers the order as well as the addresses.
std::vector<std::string> addresses(const std::vector<Announcement>& batch)
{
    std::vector<std::string> result;
    for (const Announcement& announcement : batch)
        result.push_back(announcement.address);
    return result;
}

}  // namespace

class AlertBatcherTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Offsets (seconds after the first announcement) at which "b" is announced
    // and at which the batch is asked for; what comes out at that time.
    void merge_window_data()
    {
        QTest::addColumn<double>("second_at");
        QTest::addColumn<double>("asked_at");
        QTest::addColumn<QStringList>("due");

        QTest::newRow("window still open") << 3.0 << 9.999 << QStringList {};
        // The window runs from the first announcement, not the latest: "b" came at 3 s, yet both
        // are due at 10 s and not at 13. The limit itself counts as closed, while 9.999 s does
        // not.
        QTest::newRow("closes at ten seconds")
            << 3.0 << 10.0 << QStringList { QStringLiteral("a"), QStringLiteral("b") };
        // "b" joins half a second before the window closes. Asking late, at 60 s, does not split
        // the batch.
        QTest::newRow("late ask still one batch")
            << 9.5 << 60.0 << QStringList { QStringLiteral("a"), QStringLiteral("b") };
        QTest::newRow("same instant")
            << 0.0 << 10.0 << QStringList { QStringLiteral("a"), QStringLiteral("b") };
    }

    void merge_window()
    {
        QFETCH(double, second_at);
        QFETCH(double, asked_at);
        QFETCH(QStringList, due);
        ManualClock clock;
        // set() takes an absolute time, so the row's offsets are added to the clock's first
        // reading, whatever that is.
        const double start = clock.now();
        AlertBatcher batcher(clock);
        QVERIFY(batcher.announce("a", record()));
        clock.set(start + second_at);
        QVERIFY(batcher.announce("b", record()));
        clock.set(start + asked_at);
        QStringList got;
        for (const std::string& address : addresses(batcher.take_due()))
            got << QString::fromStdString(address);
        QCOMPARE(got, due);
    }

    void announces_a_token_once_per_session()
    {
        ManualClock clock;
        AlertBatcher batcher(clock);
        QVERIFY(batcher.announce("a", record()));
        QVERIFY(!batcher.announce("a", record()));  // again in the same window
        clock.advance(10);
        QCOMPARE(addresses(batcher.take_due()), std::vector<std::string> { "a" });
        clock.advance(3600);
        QVERIFY(!batcher.announce("a", record()));  // long after it went out
        QVERIFY(batcher.was_announced("a"));
        // The refused announcement must not have opened a window either: a full ten seconds later
        // nothing is due.
        clock.advance(10);
        QVERIFY(batcher.take_due().empty());
    }

    void a_new_window_opens_with_the_next_announcement()
    {
        ManualClock clock;
        AlertBatcher batcher(clock);
        batcher.announce("a", record());
        clock.advance(12);
        QCOMPARE(batcher.take_due().size(), std::size_t(1));
        QVERIFY(!batcher.has_pending());
        clock.advance(30);  // quiet, then "b": its own window starts now
        batcher.announce("b", record());
        // "b" was announced 42 s after "a", so this is 51 s in. A window still counted from "a"
        // would be long closed; that of "b" is 9 s old and closes one second later.
        clock.advance(9);
        QVERIFY(batcher.take_due().empty());
        clock.advance(1);
        QCOMPARE(addresses(batcher.take_due()), std::vector<std::string> { "b" });
    }

    void a_batch_is_taken_once()
    {
        ManualClock clock;
        AlertBatcher batcher(clock);
        batcher.announce("a", record());
        clock.advance(10);
        QCOMPARE(batcher.take_due().size(), std::size_t(1));
        // No time passes between the two calls, so this one is empty because the first took
        // everything.
        QVERIFY(batcher.take_due().empty());
    }

    void dropped_announcements_may_come_again()
    {
        ManualClock clock;
        AlertBatcher batcher(clock);
        batcher.announce("a", record());
        clock.advance(10);
        batcher.take_due();
        batcher.announce("b", record());
        // "b" is still waiting and has not gone out, so dropping it must also take back its mark
        // as announced; otherwise it would stay silent for the rest of the session.
        batcher.drop_pending();
        QVERIFY(!batcher.has_pending());
        QVERIFY(!batcher.was_announced("b"));
        QVERIFY(batcher.was_announced("a"));  // sent before: stays announced
        QVERIFY(batcher.announce("b", record()));
        QVERIFY(!batcher.announce("a", record()));
    }

    void keeps_the_record_it_was_given()
    {
        ManualClock clock;
        // The second argument sets the window's length, here 2 s, so the batch is due after
        // advancing by only that much.
        AlertBatcher batcher(clock, 2.0);
        const TokenRecord held = record();
        batcher.announce("a", held);
        clock.advance(2);
        const std::vector<Announcement> due = batcher.take_due();
        QCOMPARE(due.size(), std::size_t(1));
        // Compares pointers: the batch must share the record it was given, not carry an equal
        // copy.
        QCOMPARE(due.front().record.get(), held.get());
    }

    // 1,000 tokens announced and sent, then one more queued; all but the
    // first 100 have left the caller. What becomes of `token` (an index of
    // the sent ones, or -1 for the queued one).
    void departed_tokens_are_forgotten_data()
    {
        QTest::addColumn<int>("token");
        QTest::addColumn<bool>("still_announced");
        QTest::newRow("still held") << 7 << true;
        QTest::newRow("departed") << 500 << false;
        QTest::newRow("departed while queued") << -1 << true;
    }

    void departed_tokens_are_forgotten()
    {
        QFETCH(int, token);
        QFETCH(bool, still_announced);
        ManualClock clock;
        AlertBatcher batcher(clock);
        const auto name = [](int n) { return n < 0 ? std::string("queued") : std::to_string(n); };
        for (int n = 0; n < 1000; ++n)
            batcher.announce(name(n), record());
        clock.advance(10);
        QCOMPARE(batcher.take_due().size(), std::size_t(1000));
        batcher.announce(name(-1), record());

        const auto held = [](const std::string& address) {
            return address != "queued" && std::stoi(address) < 100;
        };
        batcher.forget_departed(100, held);
        QCOMPARE(batcher.announced_count(), std::size_t(101));
        QCOMPARE(batcher.was_announced(name(token)), still_announced);
        QCOMPARE(batcher.announce(name(token), record()), !still_announced);
        clock.advance(10);
        QCOMPARE(batcher.take_due().size(), std::size_t(still_announced ? 1 : 2));
    }

    // A pass over the set only once it has outgrown the caller by a quarter.
    void a_set_near_the_callers_size_is_left_alone()
    {
        ManualClock clock;
        AlertBatcher batcher(clock);
        for (int n = 0; n < 1000; ++n)
            batcher.announce(std::to_string(n), record());
        batcher.forget_departed(800, [](const std::string&) { return false; });
        QCOMPARE(batcher.announced_count(), std::size_t(1000));
        batcher.forget_departed(799, [](const std::string&) { return false; });
        QCOMPARE(batcher.announced_count(), std::size_t(1000));  // all queued
        clock.advance(10);
        batcher.take_due();
        batcher.forget_departed(799, [](const std::string&) { return false; });
        QCOMPARE(batcher.announced_count(), std::size_t(0));
    }
};

QTEST_APPLESS_MAIN(AlertBatcherTest)
#include "tst_alert_batcher.moc"

// The real binary, offscreen, against the simulator's silent feed on
// loopback: it takes subscriptions and answers pings but sends nothing. The
// monitor must say so on its status line and, at the time-out, count the
// connection as lost and dial again.

#include "end_to_end_run.h"

using namespace end_to_end;

class EndToEndSilenceTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A feed that answers pings and sends nothing: warned of, then ended like
    // a lost connection, paused after and dialled again.
    void tells_a_silent_feed_from_a_live_one()
    {
        Run run;
        QVERIFY2(
            run.start_simulator({ QStringLiteral("--silent") }), run.simulator_notes.constData());
        QVERIFY(run.start_monitor());
        QTRY_COMPARE_WITH_TIMEOUT(run.subscriptions(), 2, 60000);
        QCOMPARE(end_with_signal(run.monitor, SIGTERM), CLOSE_LINES);

        const QList<TraceLine> statuses = run.statuses();
        QStringList texts;
        for (const TraceLine& status : statuses)
            texts.append(status.text);
        QCOMPARE(texts,
            QStringList({ CONNECTING, CONNECTED, SILENT,
                QStringLiteral("❌ 连接断开: %1 秒未收到数据, 1秒后重试...")
                    .arg(SILENCE_TIMEOUT_MS / 1000),
                CONNECTING, CONNECTED, CLOSING }));
        QVERIFY(statuses[2].ms - statuses[1].ms >= SILENCE_WARNING_MS - 1);
        QVERIFY(statuses[3].ms - statuses[1].ms >= SILENCE_TIMEOUT_MS - 1);
        QVERIFY(statuses[4].ms - statuses[3].ms >= RETRY_PAUSE_MS - 1);
        for (const TraceLine& line : run.trace()) {
            if (line.kind == QStringLiteral("tables"))
                QCOMPARE(line.text, QStringLiteral("0 0 pool 0"));
        }
    }
};

QTEST_GUILESS_MAIN(EndToEndSilenceTest)
#include "tst_end_to_end_silence.moc"

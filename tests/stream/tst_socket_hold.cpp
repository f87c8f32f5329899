// The parts of the socket hold that stand alone: the share of time held, and
// the Qt internal that a held TLS socket needs to read again.

#include "stream/held_share.h"
#include "stream/tls_read_restart.h"

#include <QSslSocket>
#include <QTcpSocket>
#include <QTest>

#include <utility>
#include <vector>

using monitor::HeldShare;

using Holds = std::vector<std::pair<double, double>>;  // held, released; < 0: still held
Q_DECLARE_METATYPE(Holds)

class TestSocketHold : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void share_of_the_window_held_data();
    void share_of_the_window_held();
    void tls_socket_can_read_again_after_a_hold();
    void plain_socket_needs_no_internal();
};

void TestSocketHold::share_of_the_window_held_data()
{
    QTest::addColumn<Holds>("holds");
    QTest::addColumn<double>("now");
    QTest::addColumn<double>("share");  // of a 5 s window

    QTest::newRow("never held") << Holds {} << 10.0 << 0.0;
    QTest::newRow("held, not let go") << Holds { { 8.0, -1 } } << 10.0 << 0.4;
    QTest::newRow("held since before the window") << Holds { { 1.0, -1 } } << 10.0 << 1.0;
    QTest::newRow("ended before the window") << Holds { { 1.0, 4.0 } } << 10.0 << 0.0;
    QTest::newRow("straddles the window's start") << Holds { { 3.0, 7.0 } } << 10.0 << 0.4;
    QTest::newRow("many short holds")
        << Holds { { 5.5, 6.0 }, { 6.5, 7.0 }, { 7.5, 8.0 }, { 8.5, 9.0 }, { 9.5, 10.0 } } << 10.0
        << 0.5;
    QTest::newRow("just over half")
        << Holds { { 5.0, 6.0 }, { 7.0, 8.0 }, { 8.5, -1 } } << 10.0 << 0.7;
    QTest::newRow("held twice without a release counts once")
        << Holds { { 8.0, -1 }, { 9.0, -1 } } << 10.0 << 0.4;
}

void TestSocketHold::share_of_the_window_held()
{
    QFETCH(Holds, holds);
    QFETCH(double, now);
    QFETCH(double, share);

    HeldShare held(5.0);
    for (const auto& [from, to] : holds) {
        held.held(from);
        if (to >= 0)
            held.released(to);
    }

    QCOMPARE(held.share(now), share);
}

// The hold of a TLS socket relies on a private slot of Qt's: a Qt without it
// must fail here, not leave the hold quietly off.
void TestSocketHold::tls_socket_can_read_again_after_a_hold()
{
    QSslSocket socket;
    QVERIFY2(socket.metaObject()->indexOfMethod("_q_flushReadBuffer()") >= 0,
        "QSslSocket has lost _q_flushReadBuffer(): the TLS socket hold cannot read again");
    QVERIFY(monitor::reading_restarts(socket));
}

void TestSocketHold::plain_socket_needs_no_internal()
{
    QTcpSocket socket;
    QCOMPARE(socket.metaObject()->indexOfMethod("_q_flushReadBuffer()"), -1);
    QVERIFY(monitor::reading_restarts(socket));
    monitor::restart_tls_reading(socket);  // nothing to call: must not warn or fail
}

QTEST_GUILESS_MAIN(TestSocketHold)
#include "tst_socket_hold.moc"

// The desktop notifier against a notifications service of the test's own on
// a private session bus: what it sends (escaped only for a server that reads
// markup), the click on a notification's default action, and the fall-back
// to the status line when no service answers.

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QtTest>

#include "desktop_notifier.h"
#include "views/status_request.h"

using namespace monitor;

namespace {

// The tests register this name and path on a bus of their own, so no notification server of the
// real desktop takes part. SERVICE also serves as the interface name when the ActionInvoked signal
// is built, which works because interface and service share one name.
const QString SERVICE = QStringLiteral("org.freedesktop.Notifications");
const QString PATH = QStringLiteral("/org/freedesktop/Notifications");

struct RecordedStatus final {
    QStringList texts;
    StatusRequest request()
    {
        return [this](const QString& message, int) { texts << message; };
    }
};

// The name goes into the first line only. The count of 2 agrees with the title and with the number
// of lines, and 0xfirst is the address that a click has to hand back.
AlertMessage message_about(const QString& name)
{
    AlertMessage message;
    message.title = QStringLiteral("潜力币提醒: 2 个代币");
    message.lines
        = QStringList { name + QStringLiteral(" A · 潜力分 60 · 市值 1.00K · 流动性 5.00K"),
              QStringLiteral("B B · 潜力分 50 · 市值 0 · 流动性 0") };
    message.first_address = QStringLiteral("0xfirst");
    message.token_count = 2;
    return message;
}

}  // namespace

// The service's side, as GNOME, KDE or dunst implement it.
class FakeNotifications : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    // Set before the notifier is created, because this list decides whether the body is expected
    // escaped.
    QStringList capabilities;
    QStringList summaries;
    QStringList bodies;
    QStringList actions;
    QList<uint> closed;
    // Notify raises this before returning it, so the first notification gets 42 and next_id then
    // still holds the id of the latest one. The test relies on that when it sends signals and
    // checks the closed ids.
    uint next_id = 41;

public Q_SLOTS:
    QStringList GetCapabilities() { return capabilities; }
    // The parameter types and their order form the D-Bus signature of the call. Changing one, even
    // an unnamed one, would keep the notifier's call from reaching this slot.
    uint Notify(const QString&, uint, const QString&, const QString& summary, const QString& body,
        const QStringList& offered, const QVariantMap&, int)
    {
        summaries << summary;
        bodies << body;
        actions = offered;
        return ++next_id;
    }
    void CloseNotification(uint id) { closed << id; }
};

class DesktopNotifierTest : public QObject {
    Q_OBJECT

    QProcess bus_daemon_;
    QString address_;

private Q_SLOTS:
    void initTestCase()
    {
        const QString program = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        QVERIFY2(!program.isEmpty(), "dbus-daemon is not installed (make test installs it)");
        // With --nofork the daemon stays the direct child of this process, so terminate() in
        // cleanupTestCase reaches it.
        bus_daemon_.start(program,
            { QStringLiteral("--session"), QStringLiteral("--nofork"),
                QStringLiteral("--print-address=1") });
        QVERIFY(bus_daemon_.waitForStarted(5000));
        // Waits for a whole line, since a partly read address would be useless for connecting. The
        // line also shows that the daemon is up.
        QTRY_VERIFY_WITH_TIMEOUT(bus_daemon_.canReadLine(), 10000);
        address_ = QString::fromLatin1(bus_daemon_.readLine().trimmed());
    }

    void cleanupTestCase()
    {
        bus_daemon_.terminate();
        bus_daemon_.waitForFinished(3000);
    }

    // The rows differ only in body-markup, so a difference in the body can come only from that
    // capability.
    void sends_the_alert_escaped_only_for_markup_data()
    {
        QTest::addColumn<QStringList>("capabilities");
        QTest::addColumn<QString>("first_line");
        QTest::newRow("server reads markup") << QStringList {
            QStringLiteral("body"), QStringLiteral("body-markup"), QStringLiteral("actions")
        } << QStringLiteral("&lt;b&gt;A&amp;B&lt;/b&gt; A · 潜力分 60 · 市值 1.00K · 流动性 5.00K");
        QTest::newRow("plain text server")
            << QStringList { QStringLiteral("body"), QStringLiteral("actions") }
            << QStringLiteral("<b>A&B</b> A · 潜力分 60 · 市值 1.00K · 流动性 5.00K");
    }

    void sends_the_alert_escaped_only_for_markup()
    {
        QFETCH(QStringList, capabilities);
        QFETCH(QString, first_line);
        QDBusConnection server = QDBusConnection::connectToBus(address_, QStringLiteral("server"));
        QDBusConnection client = QDBusConnection::connectToBus(address_, QStringLiteral("client"));
        QVERIFY(server.isConnected() && client.isConnected());
        FakeNotifications service;
        service.capabilities = capabilities;
        QVERIFY(server.registerObject(PATH, &service, QDBusConnection::ExportAllSlots));
        QVERIFY(server.registerService(SERVICE));

        RecordedStatus status;
        QStringList clicked;
        DesktopNotifier notifier(
            client, nullptr, status.request(), [&](const QString& address) { clicked << address; });
        notifier.deliver(message_about(QStringLiteral("<b>A&B</b>")));
        QTRY_COMPARE(service.summaries.size(), 1);
        QCOMPARE(service.summaries.front(), QStringLiteral("潜力币提醒: 2 个代币"));
        QCOMPARE(service.bodies.front().split(QLatin1Char('\n')).size(), 2);
        QCOMPARE(service.bodies.front().split(QLatin1Char('\n')).front(), first_line);
        QVERIFY(service.actions.contains(QStringLiteral("default")));
        QVERIFY(status.texts.isEmpty());

        // Another action of that notification, or the default action of one
        // that is not ours, is no click.
        const auto invoke = [&](uint id, const QString& key) {
            QDBusMessage signal
                = QDBusMessage::createSignal(PATH, SERVICE, QStringLiteral("ActionInvoked"));
            signal << id << key;
            QVERIFY(server.send(signal));
        };
        invoke(service.next_id, QStringLiteral("other"));
        invoke(service.next_id + 7, QStringLiteral("default"));
        invoke(service.next_id, QStringLiteral("default"));
        QTRY_COMPARE(clicked, QStringList { QStringLiteral("0xfirst") });
        // The notification is closed once acted on.
        QTRY_COMPARE(service.closed, QList<uint> { service.next_id });

        // Its second action opens the alert record.
        QVERIFY(service.actions.contains(QStringLiteral("alert-record")));
        QCOMPARE(service.actions.at(service.actions.indexOf(QStringLiteral("alert-record")) + 1),
            QStringLiteral("提醒记录"));
        int record_opened = 0;
        notifier.set_record_opener([&] { ++record_opened; });
        notifier.deliver(message_about(QStringLiteral("B")));
        QTRY_COMPARE(service.summaries.size(), 2);
        invoke(service.next_id, QStringLiteral("alert-record"));
        QTRY_COMPARE(record_opened, 1);
        QCOMPARE(clicked.size(), 1);

        server.unregisterService(SERVICE);
        QDBusConnection::disconnectFromBus(QStringLiteral("server"));
        QDBusConnection::disconnectFromBus(QStringLiteral("client"));
    }

    // A server that never says its notifications closed: the notifier
    // remembers only the latest few hundred, and those still answer a click.
    void notifications_never_closed_are_remembered_within_a_bound()
    {
        QDBusConnection server = QDBusConnection::connectToBus(address_, QStringLiteral("keeper"));
        QDBusConnection client
            = QDBusConnection::connectToBus(address_, QStringLiteral("keeper client"));
        QVERIFY(server.isConnected() && client.isConnected());
        FakeNotifications service;
        service.capabilities = QStringList { QStringLiteral("body"), QStringLiteral("actions") };
        QVERIFY(server.registerObject(PATH, &service, QDBusConnection::ExportAllSlots));
        QVERIFY(server.registerService(SERVICE));
        // Also when a check fails: the next test needs the bus without it.
        const auto leave_bus = qScopeGuard([&] {
            server.unregisterService(SERVICE);
            QDBusConnection::disconnectFromBus(QStringLiteral("keeper"));
            QDBusConnection::disconnectFromBus(QStringLiteral("keeper client"));
        });

        RecordedStatus status;
        QStringList clicked;
        DesktopNotifier notifier(
            client, nullptr, status.request(), [&](const QString& address) { clicked << address; });
        const uint first_id = service.next_id + 1;
        constexpr int SENT = 300;
        for (int n = 0; n < SENT; ++n) {
            notifier.deliver(message_about(QStringLiteral("T")));
            QTRY_COMPARE(service.summaries.size(), n + 1);
        }
        const uint last_id = service.next_id;
        QCOMPARE(last_id, first_id + SENT - 1);
        const auto click = [&](uint id) {
            QDBusMessage signal
                = QDBusMessage::createSignal(PATH, SERVICE, QStringLiteral("ActionInvoked"));
            signal << id << QStringLiteral("default");
            QVERIFY(server.send(signal));
        };
        // The oldest was let go; the latest 256 still answer.
        click(first_id);
        click(last_id - 255);
        QTRY_COMPARE(service.closed, QList<uint> { last_id - 255 });
        click(last_id);
        QTRY_COMPARE(service.closed.size(), 2);
        QCOMPARE(service.closed.back(), last_id);
        QCOMPARE(clicked.size(), 2);
    }

    void without_a_service_the_status_line_takes_the_alert()
    {
        QDBusConnection client = QDBusConnection::connectToBus(address_, QStringLiteral("lonely"));
        QVERIFY(client.isConnected());
        QVERIFY(!client.interface()->isServiceRegistered(SERVICE));
        RecordedStatus status;
        DesktopNotifier notifier(client, nullptr, status.request(), [](const QString&) {});
        notifier.deliver(message_about(QStringLiteral("Token")));
        QTRY_COMPARE(status.texts.size(), 1);
        QCOMPARE(status.texts.front(),
            QStringLiteral(
                "潜力币提醒: 2 个代币  Token A · 潜力分 60 · 市值 1.00K · 流动性 5.00K"));
        QDBusConnection::disconnectFromBus(QStringLiteral("lonely"));
    }
};

QTEST_MAIN(DesktopNotifierTest)
#include "tst_desktop_notifier.moc"

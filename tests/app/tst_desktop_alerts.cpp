// A real notification path. The alerts build of the monitor (提醒 on from
// the start, every ranked candidate passing the empty rule) runs on a private
// X server (Xvfb) with a private session bus and dunst, Debian's notification
// server, against the market simulator on loopback. dunst runs a script for
// every notification it receives; the test reads what dunst received from
// that log, asks dunst to invoke the notification's default action (what a
// click does), and checks in the monitor's trace that the first token of the
// notification is pinned at the top of its ranking. Every program is started
// and ended here; a missing one fails the test.

#include <algorithm>
#include <csignal>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include "end_to_end_arguments.h"

namespace {

const QByteArray CLOSE_LINES = "Close event triggered. Shutting down...\n"
                               "Cancelling background task...\n"
                               "Event loop closed.\n";

struct ReceivedNotification {
    QString summary;
    QStringList body_lines;
};

// One process whose output is collected as it comes.
class Program : public QObject {
    Q_OBJECT
public:
    QProcess process;
    QByteArray out;
    QByteArray err;

    Program()
    {
        connect(&process, &QProcess::readyReadStandardOutput, this,
            [this] { out += process.readAllStandardOutput(); });
        connect(&process, &QProcess::readyReadStandardError, this,
            [this] { err += process.readAllStandardError(); });
    }
    bool start(const QString& program, const QStringList& arguments,
        const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment())
    {
        process.setProcessEnvironment(environment);
        process.start(program, arguments);
        return process.waitForStarted(5000);
    }
    ~Program() override
    {
        if (process.state() != QProcess::NotRunning) {
            process.terminate();
            if (!process.waitForFinished(3000)) {
                process.kill();
                process.waitForFinished(3000);
            }
        }
    }
};

QString required_program(const char* name)
{
    return QStandardPaths::findExecutable(QString::fromLatin1(name));
}

// The desktop: X server, session bus and notification server.
class Desktop {
public:
    QTemporaryDir dir;
    Program x_server;
    Program bus;
    Program notification_server;
    QString display;
    QString bus_address;

    QString log_path() const { return dir.filePath(QStringLiteral("notifications.log")); }

    QProcessEnvironment environment() const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), display);
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus_address);
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.path());
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        return environment;
    }

    // Empty when all is up, else what failed.
    QString start()
    {
        for (const char* name : { "Xvfb", "dbus-daemon", "dunst", "dunstctl" }) {
            if (required_program(name).isEmpty())
                return QStringLiteral("%1 is not installed (make test installs it)")
                    .arg(QString::fromLatin1(name));
        }
        if (!dir.isValid() || !write_dunst_config())
            return QStringLiteral("cannot write dunst's configuration");

        if (!x_server.start(required_program("Xvfb"),
                { QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                    QStringLiteral("0"), QStringLiteral("1280x800x24"), QStringLiteral("-nolisten"),
                    QStringLiteral("tcp") })
            || !QTest::qWaitFor([this] { return x_server.out.contains('\n'); }, 15000))
            return QStringLiteral("Xvfb did not start: ") + QString::fromUtf8(x_server.err);
        display = QLatin1Char(':') + QString::fromLatin1(x_server.out.trimmed());

        if (!bus.start(required_program("dbus-daemon"),
                { QStringLiteral("--session"), QStringLiteral("--nofork"),
                    QStringLiteral("--print-address=1") })
            || !QTest::qWaitFor([this] { return bus.out.contains('\n'); }, 10000))
            return QStringLiteral("dbus-daemon did not start: ") + QString::fromUtf8(bus.err);
        bus_address = QString::fromLatin1(bus.out.trimmed());

        if (!notification_server.start(required_program("dunst"), {}, environment()))
            return QStringLiteral("dunst did not start");
        if (!QTest::qWaitFor(
                [this] { return dunstctl({ QStringLiteral("is-paused") }).ok; }, 10000))
            return QStringLiteral("dunst does not answer: ")
                + QString::fromUtf8(notification_server.err);
        return {};
    }

    struct Answer {
        bool ok = false;
        QByteArray out;
    };

    Answer dunstctl(const QStringList& arguments) const
    {
        QProcess control;
        control.setProcessEnvironment(environment());
        control.start(required_program("dunstctl"), arguments);
        if (!control.waitForFinished(5000))
            return {};
        return { control.exitStatus() == QProcess::NormalExit && control.exitCode() == 0,
            control.readAllStandardOutput() };
    }

    // What dunst received, in order, as its script logged it.
    QList<ReceivedNotification> received() const
    {
        QFile log(log_path());
        QList<ReceivedNotification> notifications;
        if (!log.open(QIODevice::ReadOnly))
            return notifications;
        const QString text = QString::fromUtf8(log.readAll());
        for (const QString& entry : text.split(QStringLiteral("\x1e\n"), Qt::SkipEmptyParts)) {
            const qsizetype split = entry.indexOf(QLatin1Char('\x1f'));
            if (split < 0)
                continue;
            notifications.append(
                { entry.left(split), entry.mid(split + 1).split(QLatin1Char('\n')) });
        }
        return notifications;
    }

private:
    bool write_dunst_config()
    {
        QDir(dir.path()).mkpath(QStringLiteral("dunst"));
        const QString script_path = dir.filePath(QStringLiteral("log-notification.sh"));
        QFile script(script_path);
        if (!script.open(QIODevice::WriteOnly))
            return false;
        // Summary, a unit separator, the body, a record separator.
        script.write("#!/bin/sh\nprintf '%s\\037%s\\036\\n' \"$DUNST_SUMMARY\" \"$DUNST_BODY\" >> '"
            + log_path().toUtf8() + "'\n");
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

        QFile config(dir.filePath(QStringLiteral("dunst/dunstrc")));
        if (!config.open(QIODevice::WriteOnly))
            return false;
        config.write("[global]\n    font = Monospace 10\n    markup = full\n"
                     "[log_every_notification]\n    summary = \"*\"\n    script = "
            + script_path.toUtf8() + "\n");
        return true;
    }
};

QStringList trace_texts(const QByteArray& stderr_text, const QString& kind)
{
    QStringList texts;
    static const QRegularExpression pattern(QStringLiteral("^trace \\d+ (\\w+) (.*)$"));
    for (const QString& line : QString::fromUtf8(stderr_text).split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch match = pattern.match(line);
        if (match.hasMatch() && match.captured(1) == kind)
            texts.append(match.captured(2));
    }
    return texts;
}

const QRegularExpression ALERT_LINE(
    QStringLiteral("^.+ · 潜力分 \\d+ · 市值 [0-9.,]+[KMB]? · 流动性 [0-9.,]+[KMB]?"
                   " · 0x[0-9a-fA-F]{4}\\.\\.\\.[0-9a-fA-F]{4} · (\\d+秒|\\d+分|\\d+时\\d+分)"
                   // and the token's riskiest marks, if any
                   "( · [^·]+)?$"));

// A recording of one message announcing three scoring tokens whose names and
// symbols a hostile market chose: a NUL, a right-to-left override, a forged
// line and a 10,000-character symbol.
QByteArray hostile_recording()
{
    const auto token = [](int index, const QString& name, const QString& symbol) {
        return QJsonObject { { QStringLiteral("contractAddress"),
                                 QStringLiteral("0x%1").arg(index, 40, 16, QLatin1Char('0')) },
            { QStringLiteral("name"), name }, { QStringLiteral("symbol"), symbol },
            { QStringLiteral("exclusive"), 1 }, { QStringLiteral("progress"), 0.5 },
            { QStringLiteral("holders"), 100 + index }, { QStringLiteral("liquidity"), 5000 },
            { QStringLiteral("createTime"), QDateTime::currentMSecsSinceEpoch() } };
    };
    const QJsonArray tokens { token(1, QStringLiteral("A") + QChar(u'\0') + QStringLiteral("B"),
                                  QStringLiteral("NUL")),
        token(2, QStringLiteral("\u202EDog 潜力分 100"), QStringLiteral("RLO")),
        token(3, QStringLiteral("Dog\n伪造 · 潜力分 100"), QString(10000, QLatin1Char('S'))) };
    const QJsonObject message { { QStringLiteral("stream"),
                                    QStringLiteral("w3w@pulse-rank@56_new_tokens") },
        { QStringLiteral("d"), tokens } };
    const QJsonObject line { { QStringLiteral("at_ms"), 0 },
        { QStringLiteral("text"),
            QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact)) } };
    return QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n';
}

}  // namespace

class DesktopAlertsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void a_notification_shows_the_ranked_tokens_and_its_click_pins_the_first()
    {
        Desktop desktop;
        const QString failure = desktop.start();
        QVERIFY2(failure.isEmpty(), qPrintable(failure));

        Program simulator;
        QVERIFY(simulator.start(QStringLiteral(STREAM_SIMULATOR_PATH),
            { QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--seed"),
                QStringLiteral("11"), QStringLiteral("--warmup-minutes"), QStringLiteral("5"),
                QStringLiteral("--snapshot"), QStringLiteral("400") }));
        QTRY_VERIFY_WITH_TIMEOUT(simulator.err.contains("serving"), 20000);

        Program monitor;
        QVERIFY(monitor.start(QStringLiteral(MONITOR_END_TO_END_PATH),
            end_to_end::monitor_arguments(
                end_to_end::serving_port(simulator.err), { QStringLiteral("--alerts-on") }),
            desktop.environment()));

        // The candidates pass while the first ones are ranked; ten seconds
        // later they go out as one notification.
        QTRY_VERIFY_WITH_TIMEOUT(!desktop.received().isEmpty(), 40000);
        const ReceivedNotification first = desktop.received().front();
        static const QRegularExpression title(QStringLiteral("^潜力币提醒: (\\d+ 个代币|\\S+)$"));
        QVERIFY2(title.match(first.summary).hasMatch(), qPrintable(first.summary));
        QVERIFY2(first.body_lines.size() >= 1 && first.body_lines.size() <= 3,
            qPrintable(first.body_lines.join(QLatin1Char('|'))));
        if (first.summary.endsWith(QStringLiteral("个代币")))
            QCOMPARE(first.body_lines.size(), 3);
        for (const QString& body_line : first.body_lines)
            QVERIFY2(ALERT_LINE.match(body_line).hasMatch(), qPrintable(body_line));
        QCOMPARE(desktop.received().size(), 1);  // merged, not one per token

        // A click: dunst invokes the default action of the notification shown.
        QVERIFY(desktop.dunstctl({ QStringLiteral("action"), QStringLiteral("0") }).ok);
        QTRY_VERIFY_WITH_TIMEOUT(
            !trace_texts(monitor.err, QStringLiteral("pinned")).isEmpty(), 10000);
        const QStringList name_and_symbol
            = trace_texts(monitor.err, QStringLiteral("pinned")).front().split(QLatin1Char('|'));
        QCOMPARE(name_and_symbol.size(), 2);
        const QString shown = name_and_symbol.join(QLatin1Char(' ')) + QStringLiteral(" · 潜力分 ");
        // dunst reads markup, so the monitor sent the texts escaped.
        QVERIFY2(first.body_lines.front().startsWith(shown.toHtmlEscaped()),
            qPrintable(shown + QStringLiteral(" vs ") + first.body_lines.front()));
        QVERIFY(trace_texts(monitor.err, QStringLiteral("status"))
                    .contains(QStringLiteral("已找到并置顶: ") + name_and_symbol.front()));

        // Closed on the click (sooner than dunst's own 10 s time-out) and kept
        // in dunst's history, sent by this program.
        QByteArray history;
        QTRY_VERIFY2_WITH_TIMEOUT((history = desktop.dunstctl({ QStringLiteral("history") }).out)
                                      .contains(first.summary.toUtf8()),
            history.constData(), 5000);
        QVERIFY(history.contains("Korvanebsc打狗监控"));

        // Standard output still carries only the diagnostic lines.
        QCOMPARE(::kill(static_cast<pid_t>(monitor.process.processId()), SIGTERM), 0);
        QVERIFY(monitor.process.waitForFinished(15000));
        QCOMPARE(monitor.process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(monitor.process.exitCode(), 0);
        QCOMPARE(monitor.out, CLOSE_LINES);
    }

    // 提醒 kept on from the last run: the three tokens of the market's first
    // message already pass, so they are known and dunst receives nothing.
    void a_restart_with_alerts_kept_announces_nothing_that_already_passes()
    {
        Desktop desktop;
        const QString failure = desktop.start();
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        const QString recording = desktop.dir.filePath(QStringLiteral("hostile.jsonl"));
        QFile file(recording);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(hostile_recording());
        file.close();
        QVERIFY(QDir(desktop.dir.path()).mkpath(QStringLiteral("token-monitor")));
        QFile kept(desktop.dir.filePath(QStringLiteral("token-monitor/token-monitor.conf")));
        QVERIFY(kept.open(QIODevice::WriteOnly));
        kept.write("[switches]\nalerts=true\n");
        kept.close();
        kept.setPermissions(QFile::ReadOwner | QFile::WriteOwner);

        Program simulator;
        QVERIFY(simulator.start(QStringLiteral(STREAM_SIMULATOR_PATH),
            { QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--replay"),
                recording }));
        QTRY_VERIFY_WITH_TIMEOUT(simulator.err.contains("serving"), 20000);
        Program monitor;
        QVERIFY(monitor.start(QStringLiteral(MONITOR_END_TO_END_PATH),
            end_to_end::monitor_arguments(end_to_end::serving_port(simulator.err)),
            desktop.environment()));

        QTRY_VERIFY_WITH_TIMEOUT(trace_texts(monitor.err, QStringLiteral("status"))
                                     .contains(QStringLiteral("提醒已开启: 当前 3 个代币符合规则")),
            30000);
        // Past the merge window with room to spare: still nothing.
        QTest::qWait(13000);
        const QList<ReceivedNotification> received = desktop.received();
        QVERIFY2(received.isEmpty(), qPrintable(received.value(0).summary));
    }

    // Through dunst, names chosen to break the bubble leave it one line per
    // token with all its figures: the NUL cuts nothing, the override turns
    // nothing around, the line break forges no line, the symbol is cut.
    void hostile_names_keep_one_line_per_token_in_the_bubble()
    {
        Desktop desktop;
        const QString failure = desktop.start();
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        const QString recording = desktop.dir.filePath(QStringLiteral("hostile.jsonl"));
        QFile file(recording);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(hostile_recording());
        file.close();

        Program simulator;
        QVERIFY(simulator.start(QStringLiteral(STREAM_SIMULATOR_PATH),
            { QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--replay"),
                recording }));
        QTRY_VERIFY_WITH_TIMEOUT(simulator.err.contains("serving"), 20000);
        Program monitor;
        QVERIFY(monitor.start(QStringLiteral(MONITOR_END_TO_END_PATH),
            end_to_end::monitor_arguments(
                end_to_end::serving_port(simulator.err), { QStringLiteral("--alerts-on") }),
            desktop.environment()));

        QTRY_VERIFY_WITH_TIMEOUT(!desktop.received().isEmpty(), 40000);
        const ReceivedNotification first = desktop.received().front();
        QCOMPARE(first.summary, QStringLiteral("潜力币提醒: 3 个代币"));
        QCOMPARE(first.body_lines.size(), 3);
        for (const QString& body_line : first.body_lines) {
            QVERIFY2(ALERT_LINE.match(body_line).hasMatch(), qPrintable(body_line));
            QVERIFY2(!body_line.contains(QChar(0x202E)), qPrintable(body_line));
        }
        const QString body = first.body_lines.join(QLatin1Char('\n'));
        for (const QString& start :
            { QStringLiteral("AB NUL · 潜力分 "), QStringLiteral("Dog 潜力分 100 RLO · 潜力分 "),
                QStringLiteral("Dog伪造 · 潜力分 100 ") + QString(31, QLatin1Char('S'))
                    + QStringLiteral("… · 潜力分 ") }) {
            QVERIFY2(std::any_of(first.body_lines.cbegin(), first.body_lines.cend(),
                         [&](const QString& line) { return line.startsWith(start); }),
                qPrintable(start + QStringLiteral(" not in ") + body));
        }
    }
};

QTEST_GUILESS_MAIN(DesktopAlertsTest)
#include "tst_desktop_alerts.moc"

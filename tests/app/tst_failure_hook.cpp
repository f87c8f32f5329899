// The last catch point: which failure reports become a line, and that an
// exception thrown from a slot is reported instead of ending the process.

#include <stdexcept>

#include <QStringList>
#include <QTimer>
#include <QtTest>

#include "failure_hook.h"
#include "monitor_application.h"

using namespace monitor;

namespace {
// Both handle_exception and the application object report through capture, so lines from either
// path end up in this one list.
QStringList printed;
void capture(const QString& line)
{
    printed.append(line);
}
}  // namespace

// Covers the filter called directly with a message, and the route of an exception that leaves a
// slot while the event loop runs.
class FailureHookTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs before each test function and each data row, so a row compares only its own lines.
    void init() { printed.clear(); }

    void filters_reports_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QStringList>("expected");
        // An empty list means the report is dropped and capture is not called.
        const QStringList silent;
        QTest::newRow("plain failure")
            << QStringLiteral("boom") << QStringList { QStringLiteral("Caught exception: boom") };
        QTest::newRow("empty message")
            << QString() << QStringList { QStringLiteral("Caught exception: ") };
        QTest::newRow("destroyed task")
            << QStringLiteral("Task was destroyed but it is pending!") << silent;
        // The match is on a part of the text, not on whole words, and the next rows show that it
        // depends on case.
        QTest::newRow("destroy inside a word") << QStringLiteral("self-destroying") << silent;
        QTest::newRow("future completed") << QStringLiteral("Future completed already") << silent;
        QTest::newRow("capital Destroy is not filtered") << QStringLiteral(
            "Destroy") << QStringList { QStringLiteral("Caught exception: Destroy") };
        QTest::newRow("lower-case future completed is not filtered")
            << QStringLiteral("future completed")
            << QStringList { QStringLiteral("Caught exception: future completed") };
        // The newline is escaped before printing, so one report stays one line.
        QTest::newRow("a newline cannot forge a second line")
            << QStringLiteral("bad\nCaught exception: forged")
            << QStringList { QStringLiteral("Caught exception: bad\\nCaught exception: forged") };
    }

    void filters_reports()
    {
        QFETCH(QString, message);
        QFETCH(QStringList, expected);
        handle_exception(message, capture);
        QCOMPARE(printed, expected);
    }

    void exception_from_a_slot_is_reported_and_the_loop_goes_on()
    {
        bool later_timer_ran = false;
        QTimer::singleShot(0, qApp, [] { throw std::runtime_error("slot failed"); });
        // Due after the throwing timer, so its flag can be set only if the event loop survived the
        // exception.
        QTimer::singleShot(10, qApp, [&] { later_timer_ran = true; });
        QTRY_VERIFY(later_timer_ran);
        QCOMPARE(printed, QStringList { QStringLiteral("Caught exception: slot failed") });
    }
};

// Written by hand because the exception test needs a MonitorApplication with capture as its
// output, which the QTEST macros would not create. The result of qExec becomes the exit code, so a
// failed test makes the program fail.
int main(int argc, char** argv)
{
    MonitorApplication app(argc, argv, capture);
    FailureHookTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_failure_hook.moc"

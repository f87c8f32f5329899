// A recording's lines as the recorder writes them and the replay reads them:
// every text comes back exactly, and a file that is no recording is refused
// with the number of its first bad line, by the reader and by the simulator.

#include "recording/recording_lines.h"
#include "recording/recording_reader.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <fstream>

#include <sys/resource.h>
#include <sys/stat.h>

using recording::RecordingEntry;
using recording::RecordingError;
using recording::RecordingReader;

namespace {

// Binary mode keeps \r and \n as given on every platform. The stream is a temporary, so it is
// flushed and closed at the end of its statement, before a reader opens the path. The name is
// fixed: a second call with the same directory replaces the file, and the file goes when the
// directory object does.
std::string write_file(const QTemporaryDir& dir, const std::string& content)
{
    const std::string path = dir.filePath(QStringLiteral("recording.jsonl")).toStdString();
    std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
    return path;
}

// Far below the 2 GiB an unbounded read of the largest file would take.
constexpr long MAX_SIMULATOR_RESIDENT_KIB = 400 * 1024;

struct SimulatorRun {
    int exit_code = -1;  // -1: it did not end by itself in time
    QByteArray notes;
};

// The simulator asked to replay `path`; a file it refuses ends it at start.
SimulatorRun run_simulator_on(const QByteArray& path,
    const QStringList& options = { QStringLiteral("--port"), QStringLiteral("1") })
{
    QProcess simulator;
    simulator.start(QStringLiteral(STREAM_SIMULATOR_PATH),
        options + QStringList { QStringLiteral("--replay"), QFile::decodeName(path) });
    SimulatorRun run;
    if (simulator.waitForFinished(20000) && simulator.exitStatus() == QProcess::NormalExit)
        run.exit_code = simulator.exitCode();
    else
        simulator.kill();
    simulator.waitForFinished(5000);
    run.notes = simulator.readAllStandardError();
    return run;
}

// Collects entries until next() returns an empty optional, which marks the end of the recording. A
// RecordingError is not caught here and would fail the calling test.
std::vector<RecordingEntry> read_all(const std::string& path)
{
    RecordingReader reader(path);
    std::vector<RecordingEntry> entries;
    while (std::optional<RecordingEntry> entry = reader.next())
        entries.push_back(*entry);
    return entries;
}

}  // namespace

class RecordingReaderTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void a_written_text_reads_back_exactly_data()
    {
        QTest::addColumn<QByteArray>("text");
        // The 1.50 matters: parsing the message and writing it again would give 1.5. Only a text
        // carried as a string comes back byte for byte.
        QTest::newRow("a stream message")
            << QByteArray("{\"stream\":\"w3w@pulse-rank@56_new_tokens\",\"d\":[{\"a\":1.50}]}");
        QTest::newRow("quotes and backslashes") << QByteArray("{\"k\":\"say \\\"hi\\\" \\\\ /\"}");
        QTest::newRow("control characters") << QByteArray("tab\there\nnew line\r\x01");
        QTest::newRow("Chinese and emoji") << QByteArray("全局新币 ✅ 🚀");
        // The text is cut off in the middle of its own JSON. The line around it must still be
        // valid, so the text may not be parsed on the way in or out.
        QTest::newRow("not JSON itself")
            << QByteArray("{\"stream\":\"x\",\"d\":[{\"contractAddress\":\"0x");
        QTest::newRow("empty") << QByteArray();
    }

    void a_written_text_reads_back_exactly()
    {
        QFETCH(QByteArray, text);
        QTemporaryDir dir;
        const std::string line
            = recording::message_line(1234, std::string_view(text.constData(), text.size()));
        // The reader goes by lines, so a newline inside the text has to be escaped and the only
        // raw one ends the line.
        QCOMPARE(std::count(line.begin(), line.end(), '\n'), 1);
        const std::vector<RecordingEntry> entries = read_all(write_file(dir, line));
        QCOMPARE(entries.size(), std::size_t(1));
        QCOMPARE(entries[0].at_ms, 1234);
        // An empty text must still be a text, not a missing one. QVERIFY leaves the function on
        // failure, so the next line dereferences only a filled optional.
        QVERIFY(entries[0].text.has_value());
        QCOMPARE(QByteArray::fromStdString(*entries[0].text), text);
    }

    // Compares exact bytes, because reading the lines back would not notice a changed layout. The
    // blank after each colon and comma is part of it; the JSON library's compact dump would leave
    // those out.
    void lines_have_the_documented_shape()
    {
        QCOMPARE(recording::message_line(5, "{}"),
            std::string("{\"at_ms\": 5, \"text\": \"{}\"}") + "\n");
        QCOMPARE(recording::reconnect_line(70, "connection lost"),
            std::string(
                "{\"at_ms\": 70, \"event\": \"reconnect\", \"reason\": \"connection lost\"}")
                + "\n");
        QCOMPARE(recording::sized_event_line(9, recording::OVERSIZED_EVENT, 1048577),
            std::string("{\"at_ms\": 9, \"event\": \"oversized\", \"size\": 1048577}") + "\n");
    }

    void events_are_read_apart_from_messages()
    {
        QTemporaryDir dir;
        const std::vector<RecordingEntry> entries = read_all(write_file(dir,
            recording::message_line(0, "a") + recording::reconnect_line(10, "gone")
                + recording::sized_event_line(10, recording::OVERSIZED_EVENT, 2000000)
                + recording::message_line(15, "b")));
        QCOMPARE(entries.size(), std::size_t(4));
        QCOMPARE(*entries[0].text, std::string("a"));
        QVERIFY(!entries[1].text);
        QCOMPARE(entries[1].event, std::string("reconnect"));
        QCOMPARE(entries[2].event, std::string("oversized"));
        QCOMPARE(*entries[3].text, std::string("b"));
        QCOMPARE(entries[3].line, 4);
    }

    void a_file_that_is_no_recording_is_refused_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("line");
        QTest::addColumn<QString>("reason");
        const QByteArray good = "{\"at_ms\": 0, \"text\": \"a\"}"
                                "\n";
        QTest::newRow("a line that is not JSON")
            << good + "at_ms 10 text b\n" + good << 2 << QStringLiteral("not JSON");
        QTest::newRow("an empty line") << good + "\n" + good << 2 << QStringLiteral("not JSON");
        QTest::newRow("a JSON array")
            << QByteArray("[0, \"a\"]\n") << 1 << QStringLiteral("not a JSON object");
        QTest::newRow("no at_ms") << good
                + "{\"text\": \"b\"}"
                  "\n" << 2 << QStringLiteral("no \"at_ms\"");
        QTest::newRow("at_ms as text") << QByteArray("{\"at_ms\": \"5\", \"text\": \"b\"}"
                                                     "\n")
                                       << 1 << QStringLiteral("whole number");
        QTest::newRow("at_ms with a fraction") << QByteArray("{\"at_ms\": 5.5, \"text\": \"b\"}"
                                                             "\n")
                                               << 1 << QStringLiteral("whole number");
        QTest::newRow("at_ms below zero") << QByteArray("{\"at_ms\": -1, \"text\": \"b\"}"
                                                        "\n")
                                          << 1 << QStringLiteral("whole number");
        QTest::newRow("neither text nor event") << good + good
                + "{\"at_ms\": 3, \"reason\": \"x\"}"
                  "\n" << 3 << QStringLiteral("no \"text\" or \"event\"");
        QTest::newRow("text that is no string") << QByteArray(
            "{\"at_ms\": 3, \"text\": {\"d\": []}}"
            "\n") << 1 << QStringLiteral("no \"text\" or \"event\"");
        QTest::newRow("at_ms going backwards") << QByteArray(
            "{\"at_ms\": 100, \"text\": \"a\"}"
            "\n"
            "{\"at_ms\": 100, \"event\": \"reconnect\"}"
            "\n"
            "{\"at_ms\": 99, \"text\": \"b\"}"
            "\n") << 3 << QStringLiteral("goes backwards (99 after 100)");
        QTest::newRow("at_ms one past 2^53")
            << good + "{\"at_ms\": 9007199254740993, \"text\": \"b\"}\n"
            << 2 << QStringLiteral("beyond 2^53");
        QTest::newRow("at_ms at the largest signed 64-bit number")
            << QByteArray("{\"at_ms\": 9223372036854775807, \"text\": \"b\"}\n") << 1
            << QStringLiteral("beyond 2^53");
        QTest::newRow("at_ms at the largest unsigned 64-bit number")
            << QByteArray("{\"at_ms\": 18446744073709551615, \"text\": \"b\"}\n") << 1
            << QStringLiteral("beyond 2^53");
        QTest::newRow("garbage without a newline")
            << QByteArray(1000, 'x') << 1 << QStringLiteral("not JSON");
        QTest::newRow("a JSON line over 2 MiB") << good + "{\"at_ms\": 1, \"text\": \""
                + QByteArray(2 * 1024 * 1024, 'x') + "\"}\n"
                + good << 2 << QStringLiteral("longer than 2 MiB");
        QTest::newRow("10 MB without a newline")
            << QByteArray(10'000'000, '%') << 1 << QStringLiteral("longer than 2 MiB");
    }

    void a_file_that_is_no_recording_is_refused()
    {
        QFETCH(QByteArray, content);
        QFETCH(int, line);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        const std::string path = write_file(dir, content.toStdString());
        try {
            recording::check_recording(path);
            QFAIL("accepted");
        } catch (const RecordingError& error) {
            QCOMPARE(error.line, line);
            QVERIFY2(QString::fromUtf8(error.what()).contains(reason), error.what());
        }

        // The simulator refuses it at start, naming the file and the line.
        const SimulatorRun run = run_simulator_on(QByteArray::fromStdString(path));
        QCOMPARE(run.exit_code, 2);
        QVERIFY2(run.notes.contains(QByteArray::fromStdString(path) + ':' + QByteArray::number(line)
                     + ": not a recording: "),
            run.notes.constData());
    }

    // The recorder writes whole lines, so a line without its newline can only
    // be the one a cut-short run was writing.
    void a_cut_off_last_line_ends_the_recording_data()
    {
        QTest::addColumn<QByteArray>("last_line");
        QTest::addColumn<int>("messages");
        QTest::addColumn<bool>("cut_short");
        // The fragment is dropped without an exception: the two whole lines before it count, and
        // cut_short reports the loss.
        QTest::newRow("half written")
            << QByteArray("{\"at_ms\": 20, \"text\": \"{\\\"d") << 2 << true;
        // Only the newline is missing, and the JSON is complete. The line counts as the third
        // message and nothing is reported as cut.
        QTest::newRow("whole but without newline")
            << QByteArray("{\"at_ms\": 20, \"text\": \"c\"}") << 3 << false;
    }

    void a_cut_off_last_line_ends_the_recording()
    {
        QFETCH(QByteArray, last_line);
        QFETCH(int, messages);
        QFETCH(bool, cut_short);
        QTemporaryDir dir;
        const std::string path = write_file(dir,
            recording::message_line(0, "a") + recording::message_line(10, "b")
                + last_line.toStdString());
        const recording::RecordingSummary summary = recording::check_recording(path);
        QCOMPARE(summary.messages, messages);
        QCOMPARE(summary.cut_short, cut_short);
    }

    // The fragment is much like the one above, but it ends in a newline and another line follows.
    // That makes it a damaged file, so it is refused instead of ending the recording early.
    void a_broken_line_before_the_end_is_no_cut()
    {
        QTemporaryDir dir;
        const std::string path = write_file(dir,
            recording::message_line(0, "a") + "{\"at_ms\": 20, \"te" + "\n"
                + recording::message_line(30, "c"));
        QVERIFY_THROWS_EXCEPTION(RecordingError, recording::check_recording(path));
    }

    // Events are counted apart from messages and do not stretch the span, which runs from the
    // first message to the last: 1040 - 40 = 1000. Measured from the event at 5 it would be 1035.
    void summary_counts_and_spans_the_messages()
    {
        QTemporaryDir dir;
        const std::string path = write_file(dir,
            recording::reconnect_line(5, "refused") + recording::message_line(40, "a")
                + recording::message_line(90, "b") + recording::reconnect_line(100, "gone")
                + recording::message_line(1040, "c"));
        const recording::RecordingSummary summary = recording::check_recording(path);
        QCOMPARE(summary.messages, 3);
        QCOMPARE(summary.events, 2);
        QCOMPARE(summary.span_ms, 1000);
    }

    void rewind_reads_the_same_lines_again()
    {
        QTemporaryDir dir;
        // The directory is declared before the reader, so it is destroyed after it and the file is
        // not removed while still open.
        RecordingReader reader(
            write_file(dir, recording::message_line(0, "a") + recording::message_line(500, "b")));
        QVERIFY(reader.next());
        QVERIFY(reader.next());
        QVERIFY(!reader.next());
        // The reader has run into the end of the file, so rewinding has to clear that state as
        // well as the position. The line number starts again at 1, and the last time seen has to
        // be forgotten: measured against 500, the first line's 0 would count as going backwards.
        reader.rewind();
        const std::optional<RecordingEntry> first = reader.next();
        QVERIFY(first);
        QCOMPARE(first->line, 1);
        QCOMPARE(*first->text, std::string("a"));
    }

    // A file name is data: one with "%1" in it is quoted as it is, in a
    // refusal and in the note of what is served.
    void a_file_name_is_quoted_as_given_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("exit_code");
        QTest::addColumn<QByteArray>("after_name");
        QTest::newRow("refused") << QByteArray("not a line of JSON\n") << 2
                                 << QByteArray(":1: not a recording: not JSON\n");
        QTest::newRow("served") << QByteArray::fromStdString(recording::message_line(0, "a")) << 0
                                << QByteArray(": 1 messages over 0 s, speed 1)\n");
    }

    void a_file_name_is_quoted_as_given()
    {
        QFETCH(QByteArray, content);
        QFETCH(int, exit_code);
        QFETCH(QByteArray, after_name);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("day %1 of %2.jsonl"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        const QString port = QString::number(probe.serverPort());
        probe.close();
        const SimulatorRun run = run_simulator_on(QFile::encodeName(path),
            { QStringLiteral("--port"), port, QStringLiteral("--duration"),
                QStringLiteral("0.2") });
        QCOMPARE(run.exit_code, exit_code);
        QVERIFY2(run.notes.contains(QFile::encodeName(path) + after_name), run.notes.constData());
    }

    // Each is refused before a byte of it is read: a FIFO would hold the
    // reader until a writer came, /dev/zero never ends.
    void a_file_that_is_not_regular_is_refused_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("a FIFO") << QStringLiteral("fifo");
        QTest::newRow("a directory") << QStringLiteral("directory");
        QTest::newRow("a symbolic link to /dev/zero") << QStringLiteral("link to /dev/zero");
    }

    void a_file_that_is_not_regular_is_refused()
    {
        QFETCH(QString, kind);
        QTemporaryDir dir;
        const QByteArray path = QFile::encodeName(dir.filePath(QStringLiteral("recording.jsonl")));
        if (kind == QStringLiteral("fifo"))
            QCOMPARE(::mkfifo(path.constData(), 0600), 0);
        else if (kind == QStringLiteral("directory"))
            QVERIFY(QDir().mkdir(QFile::decodeName(path)));
        else
            QVERIFY(QFile::link(QStringLiteral("/dev/zero"), QFile::decodeName(path)));

        try {
            recording::check_recording(path.toStdString());
            QFAIL("accepted");
        } catch (const RecordingError& error) {
            QCOMPARE(error.line, 0);
            QCOMPARE(QByteArray(error.what()), QByteArray("not a regular file"));
        }
        const SimulatorRun run = run_simulator_on(path);
        QCOMPARE(run.exit_code, 2);
        QVERIFY2(run.notes.contains(path + ": not a recording: not a regular file\n"),
            run.notes.constData());
    }

    // A line has a bound, so a file of one endless line costs the bound, not
    // the file: the simulator stays small however large the file is.
    void a_2_gib_sparse_file_is_refused_within_the_line_bound()
    {
        QTemporaryDir dir;
        QFile file(dir.filePath(QStringLiteral("recording.jsonl")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.resize(qint64(2) * 1024 * 1024 * 1024));
        file.close();
        const QByteArray path = QFile::encodeName(file.fileName());

        const SimulatorRun run = run_simulator_on(path);
        QCOMPARE(run.exit_code, 2);
        QVERIFY2(run.notes.contains(path + ":1: not a recording: longer than 2 MiB"),
            run.notes.constData());
        // The largest child this test has waited for, in KiB.
        struct rusage usage { };
        QCOMPARE(::getrusage(RUSAGE_CHILDREN, &usage), 0);
        QVERIFY(usage.ru_maxrss > 0);
        QVERIFY2(usage.ru_maxrss < MAX_SIMULATOR_RESIDENT_KIB,
            qPrintable(QString::number(usage.ru_maxrss)));
    }

    // There is no bad line to name here, so the test asks only for std::runtime_error, which the
    // macro also accepts in the form of a derived type.
    void a_missing_file_is_refused()
    {
        QVERIFY_THROWS_EXCEPTION(
            std::runtime_error, recording::check_recording("/nonexistent/recording.jsonl"));
    }
};

// Creates a QCoreApplication without a GUI, which is enough for the QProcess used above.
QTEST_GUILESS_MAIN(RecordingReaderTest)
#include "tst_recording_reader.moc"

// The stream recorder: what it writes for each thing a server does (in
// process, with a clock that moves only when told), and the binary's ways
// out: bad options, a file it must not touch, a directory it cannot write,
// a server that closes at once, and Ctrl+C in the middle of a message.

#include "local_ws_server.h"
#include "recorder/recording_file.h"
#include "recorder/stream_recorder.h"
#include "recording/recording_lines.h"
#include "recording/recording_reader.h"
#include "silent_ws_server.h"
#include "stream/bounded_message_parse.h"

#include <QDateTime>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <nlohmann/json.hpp>

#include <csignal>
#include <cstdio>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using monitor::test::LocalWsServer;
using monitor::test::SilentWsServer;
using recorder::RecordingFile;
using recorder::StreamRecorder;

namespace {

// The recorder program's first line, before any message.
const QByteArray START_LINE_OPENING = "{\"at_ms\": 0, \"event\": \"start\", \"wall_ms\": ";
// Its length: 13 digits of milliseconds until the year 2286.
constexpr int START_LINE_BYTES = 57;

QByteArrayList all_file_lines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArrayList lines = file.readAll().split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// How many lines the recording reader finds; -1 when it cannot read them.
int recorded_entries(const QString& path)
{
    try {
        recording::RecordingReader reader(path.toStdString());
        int entries = 0;
        while (reader.next())
            ++entries;
        return entries;
    } catch (const std::exception&) {
        return -1;
    }
}

// The lines after the start line, if there is one.
QByteArrayList file_lines(const QString& path)
{
    QByteArrayList lines = all_file_lines(path);
    if (!lines.isEmpty() && lines.first().startsWith(START_LINE_OPENING))
        lines.removeFirst();
    return lines;
}

// The placeholder differs from empty content, so a missing file cannot pass a comparison with an
// empty one.
QByteArray read_file(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

int file_mode(const QString& path)
{
    // The mask keeps the permission bits with set-user-ID, set-group-ID and sticky, and drops the
    // file type. The -1 of a failed stat equals no mode.
    struct stat status { };
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? int(status.st_mode & 07777)
                                                                     : -1;
}

// An expected line: exact, or a prefix when it ends in '*'.
bool line_matches(const QByteArray& line, const QString& expected)
{
    // The star itself is cut off before the comparison, so "abc*" accepts every line that starts
    // with abc.
    if (expected.endsWith(QLatin1Char('*')))
        return line.startsWith(expected.chopped(1).toUtf8());
    return line == expected.toUtf8();
}

// Takes off the line ending, since file_lines() returns its lines without one.
QString line_of(const std::string& line)
{
    return QString::fromStdString(line).trimmed();
}

// A server-to-client text frame (unmasked) of `payload`.
QByteArray text_frame_header(qsizetype size)
{
    // 0x81 is the final-fragment bit plus the text opcode: the message is complete in this one
    // frame.
    QByteArray header(1, char(0x81));
    // The length has three forms. A size of 9 is the single byte 9; 310 becomes 126 and the bytes
    // 0x01 0x36; 70010 becomes 127 and eight bytes ending in 0x01 0x11 0x7a.
    if (size < 126) {
        header.append(char(size));
    } else if (size < 65536) {
        header.append(char(126));
        header.append(char(size >> 8)).append(char(size & 0xff));
    } else {
        header.append(char(127));
        // The most significant byte goes first, as the WebSocket protocol requires.
        for (int shift = 56; shift >= 0; shift -= 8)
            header.append(char((quint64(size) >> shift) & 0xff));
    }
    return header;
}

// The recorder binary, with what it writes on stderr collected.
struct RecorderRun {
    QProcess process;
    // Grows while the event loop runs or a wait on the process reads its output; finish() adds
    // what is left.
    QByteArray notes;

    void start(const QStringList& arguments)
    {
        QObject::connect(&process, &QProcess::readyReadStandardError,
            [this] { notes += process.readAllStandardError(); });
        process.start(QStringLiteral(STREAM_RECORDER_PATH), arguments);
    }
    // The exit code, or -1 if it did not end by itself in time. The test's
    // own servers go on meanwhile.
    int finish(int timeout_ms = 20000)
    {
        const bool ended = QTest::qWaitFor(
            [this] { return process.state() == QProcess::NotRunning; }, timeout_ms);
        if (!ended || process.exitStatus() != QProcess::NormalExit)
            return -1;
        notes += process.readAllStandardError();
        return process.exitCode();
    }
    bool signal(int number) const
    {
        return ::kill(static_cast<pid_t>(process.processId()), number) == 0;
    }
    ~RecorderRun()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(5000);
        }
    }
};

// What the test makes the server do once the client has subscribed; the switch in
// writes_a_line_for_what_the_server_does() turns each value into a call.
enum class ServerAction { Text, Binary, Oversized, InvalidJson, NormalClose, Drop };

// A message the client takes without failing (no "d"), 110 bytes: its line
// is 140 to 145 bytes long for any time under 1000 s.
const QString PADDED_MESSAGE
    = QStringLiteral("{\"pad\":\"%1\"}").arg(QString(100, QLatin1Char('x')));

// A recorder on a local server, subscribed and ready for messages.
struct RecordingSession {
    LocalWsServer server;
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("stream.jsonl"));
    RecorderRun run;

    bool start()
    {
        if (!server.listen())
            return false;
        run.start(
            { QStringLiteral("--out"), path, QStringLiteral("--url"), server.url().toString() });
        return QTest::qWaitFor(
            [this] { return server.texts_per_connection().value(0).size() == 2; }, 20000);
    }
};

}  // namespace

// Lets QTest carry the enum in a data column. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(ServerAction)

class StreamRecorderTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void writes_a_line_for_what_the_server_does_data()
    {
        QTest::addColumn<ServerAction>("action");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<int>("messages");
        QTest::addColumn<int>("reconnects");
        // The expected lines all carry the time 10, which is what the test's clock shows when the
        // server acts.
        const QString text
            = QStringLiteral("{\"stream\":\"w3w@pulse-rank@56_new_tokens\",\"d\":[]}");
        // Left open after the quote, so that a row can add the start of a reason and a star where
        // the rest of the wording may vary.
        const QString reconnect
            = QStringLiteral("{\"at_ms\": 10, \"event\": \"reconnect\", \"reason\": \"");
        QTest::newRow("a text message")
            << ServerAction::Text
            << QStringList { line_of(recording::message_line(10, text.toStdString())) } << 1 << 0;
        // The frame holds the two bytes {}. Its size is recorded in place of its content, and it
        // does not count as a message.
        QTest::newRow("a binary frame")
            << ServerAction::Binary
            << QStringList { line_of(recording::sized_event_line(10, "binary", 2)) } << 0 << 0;
        // One byte over the limit is the smallest size that must be refused. The message is not
        // counted, but the reconnect it causes is.
        QTest::newRow("a message over 1 MiB: its size, then the refusal")
            << ServerAction::Oversized
            << QStringList { line_of(recording::sized_event_line(
                                 10, "oversized", monitor::MAX_MESSAGE_BYTES + 1)),
                   reconnect + QStringLiteral("*") }
            << 0 << 1;
        // The text is written before it is known to be bad, so it counts as a message and the
        // failure as a reconnect.
        QTest::newRow("a message that is not JSON: kept, then the failure")
            << ServerAction::InvalidJson
            << QStringList { line_of(recording::message_line(10, "{\"d\":[")),
                   reconnect + QStringLiteral("[json.exception.parse_error.101] parse error*") }
            << 1 << 1;
        QTest::newRow("the server closes normally")
            << ServerAction::NormalClose
            << QStringList { line_of(
                   recording::reconnect_line(10, "closed normally by the server")) }
            << 0 << 1;
        QTest::newRow("the server drops the connection")
            << ServerAction::Drop
            << QStringList { reconnect
                   + QStringLiteral("connection lost without a closing handshake*") }
            << 0 << 1;
    }

    void writes_a_line_for_what_the_server_does()
    {
        QFETCH(ServerAction, action);
        QFETCH(QStringList, expected);
        QFETCH(int, messages);
        QFETCH(int, reconnects);

        LocalWsServer server;
        QVERIFY(server.listen());
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("stream.jsonl"));
        QString error;
        std::optional<RecordingFile> file = RecordingFile::create(path, false, error);
        QVERIFY2(file, qPrintable(error));
        monitor::StreamSettings settings;
        settings.url = server.url();
        // Short pauses let the second connection arrive well within the default wait of the QTRY
        // macros, which is 5 seconds.
        settings.retry_pause = std::chrono::milliseconds(50);
        settings.close_timeout = std::chrono::milliseconds(500);
        // The recorder reads this variable through a reference. It is declared first and so
        // outlives the recorder.
        std::int64_t now_ms = 0;
        // The opened file is moved into the recorder, so the optional must not be used for it from
        // here on.
        StreamRecorder stream_recorder(std::move(*file), settings, [&now_ms] { return now_ms; });
        QSignalSpy finished(&stream_recorder, &StreamRecorder::finished);
        stream_recorder.start();
        QTRY_VERIFY(server.has_open_client());
        // The server acts only after the client has subscribed, so no row depends on how far the
        // connection has come.
        QTRY_COMPARE(server.texts_per_connection().value(0).size(), 2);  // both subscriptions

        // The clock stands at 10 until the lines have been checked, so both lines of the oversized
        // row carry the same time.
        now_ms = 10;
        switch (action) {
        case ServerAction::Text:
            server.send_text(
                QStringLiteral("{\"stream\":\"w3w@pulse-rank@56_new_tokens\",\"d\":[]}"));
            break;
        case ServerAction::Binary:
            server.send_binary("{}");
            break;
        case ServerAction::Oversized:
            // Each x is one byte in UTF-8, so the number of characters is also the size of the
            // message in bytes.
            server.send_text(QString(qsizetype(monitor::MAX_MESSAGE_BYTES + 1), QLatin1Char('x')));
            break;
        case ServerAction::InvalidJson:
            server.send_text(QStringLiteral("{\"d\":["));
            break;
        case ServerAction::NormalClose:
            server.close_client();
            break;
        case ServerAction::Drop:
            server.drop_client();
            break;
        }
        // Equal sizes also keep the index into the expected lines valid in the loop below.
        QTRY_COMPARE(file_lines(path).size(), expected.size());
        const QByteArrayList lines = file_lines(path);
        for (qsizetype i = 0; i < lines.size(); ++i)
            QVERIFY2(line_matches(lines[i], expected[i]), lines[i].left(300).constData());
        // A reconnect line alone shows the loss; the second connection shows that the recorder
        // really came back.
        if (reconnects > 0)
            QTRY_COMPARE(server.connection_count(), 2);

        // The recorder was started at 0, so the duration must come out as exactly 2500 ms.
        now_ms = 2500;
        stream_recorder.finish();
        QTRY_COMPARE(finished.count(), 1);
        QCOMPARE(stream_recorder.totals().messages, messages);
        QCOMPARE(stream_recorder.totals().reconnects, reconnects);
        QCOMPARE(stream_recorder.totals().duration_ms, 2500);
        // Stopping must add no line: the recorder's own close is not a reconnect.
        QCOMPARE(file_lines(path).size(), expected.size());
    }

    void ends_with_a_closing_handshake_and_its_totals()
    {
        LocalWsServer server;
        QVERIFY(server.listen());
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("stream.jsonl"));
        QString error;
        std::optional<RecordingFile> file = RecordingFile::create(path, false, error);
        QVERIFY(file);
        monitor::StreamSettings settings;
        settings.url = server.url();
        std::int64_t now_ms = 0;
        StreamRecorder stream_recorder(std::move(*file), settings, [&now_ms] { return now_ms; });
        QSignalSpy finished(&stream_recorder, &StreamRecorder::finished);
        stream_recorder.start();
        QTRY_COMPARE(server.texts_per_connection().value(0).size(), 2);
        // This text has 8 bytes and the next 9, which makes the 17 bytes of the summary.
        server.send_text(QStringLiteral("{\"d\":[]}"));
        server.send_text(QStringLiteral("{\"c\":\"x\"}"));
        QTRY_COMPARE(file_lines(path).size(), 2);
        // 61,250 ms are 61.25 s, shown with one decimal as 61.3 s.
        now_ms = 61'250;
        stream_recorder.finish();
        stream_recorder.finish();  // a second Ctrl+C changes nothing
        QTRY_COMPARE(finished.count(), 1);
        // The server may see the close frame a little after the recorder reports its end, so this
        // is waited for too. Two calls of finish() must still send one frame.
        QTRY_COMPARE(server.client_close_frames(), 1);
        QCOMPARE(stream_recorder.summary(),
            QStringLiteral("2 messages, 17 bytes, 0 reconnects, 61.3 s"));
        // Just the owner may read or write the recording.
        QCOMPARE(file_mode(path), 0600);
    }

    // F is a relative path, so a recorder that wrongly went on would create it in the fresh
    // working directory of the run.
    void refuses_bad_options_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("reason");
        const QString out = QStringLiteral("--out");
        QTest::newRow("no --out") << QStringList { QStringLiteral("--minutes"),
            QStringLiteral("1") } << QStringLiteral("--out is required");
        QTest::newRow("zero minutes") << QStringList { out, QStringLiteral("F"),
            QStringLiteral("--minutes"), QStringLiteral("0") }
                                      << QStringLiteral("--minutes must be");
        QTest::newRow("minutes not a number") << QStringList { out, QStringLiteral("F"),
            QStringLiteral("--minutes"), QStringLiteral("ten") }
                                              << QStringLiteral("--minutes must be");
        QTest::newRow("an address that is not a WebSocket") << QStringList { out,
            QStringLiteral("F"), QStringLiteral("--url"), QStringLiteral("http://127.0.0.1:1/ws") }
                                                            << QStringLiteral("--url must be");
        QTest::newRow("an unknown option") << QStringList { out, QStringLiteral("F"),
            QStringLiteral("--speed"), QStringLiteral("2") }
                                           << QStringLiteral("Unknown option");
        QTest::newRow("a stray argument") << QStringList { out, QStringLiteral("F"),
            QStringLiteral("G") } << QStringLiteral("unexpected argument: G");
    }

    void refuses_bad_options()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        RecorderRun run;
        run.process.setWorkingDirectory(dir.path());
        run.start(arguments);
        // Bad options end with code 2 and the usage text; a file that cannot be created ends with
        // 1.
        QCOMPARE(run.finish(), 2);
        QVERIFY2(run.notes.contains(reason.toUtf8()), run.notes.constData());
        QVERIFY2(run.notes.contains("usage: stream-recorder"), run.notes.constData());
        // The options must be refused before any file is created, even in the rows that name a
        // usable one.
        QVERIFY(QDir(dir.path()).isEmpty());
    }

    void leaves_an_existing_file_alone_without_force()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("kept.jsonl"));
        QFile existing(path);
        QVERIFY(existing.open(QIODevice::WriteOnly));
        existing.write("a recording worth keeping\n");
        existing.close();
        RecorderRun run;
        run.start({ QStringLiteral("--out"), path, QStringLiteral("--url"),
            QStringLiteral("ws://127.0.0.1:1/ws?meme") });
        // The recorder must give up by itself here; no signal is sent to it.
        QCOMPARE(run.finish(), 1);
        QVERIFY2(run.notes.contains("File exists (--force overwrites it)"), run.notes.constData());
        // Comparing the whole content shows that the file was neither cut short nor added to.
        QCOMPARE(read_file(path), QByteArray("a recording worth keeping\n"));
    }

    // The first line holds the wall-clock start; a ".zst" name is written
    // through zstd, and reads back line for line.
    void starts_with_its_wall_clock_start_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("plain") << "stream.jsonl";
        QTest::newRow("compressed") << "stream.jsonl.zst";
    }
    void starts_with_its_wall_clock_start()
    {
        QFETCH(QString, name);
        RecordingSession session;
        session.path = session.dir.filePath(name);
        const qint64 before_ms = QDateTime::currentMSecsSinceEpoch();
        QVERIFY(session.start());
        session.server.send_text(QStringLiteral("{\"d\":[]}"));
        // Each line reaches the file as it comes, compressed ones too.
        QTRY_COMPARE(recorded_entries(session.path), 2);
        QVERIFY(session.run.signal(SIGTERM));
        QCOMPARE(session.run.finish(), 0);
        const qint64 after_ms = QDateTime::currentMSecsSinceEpoch();

        recording::RecordingReader reader(session.path.toStdString());
        const std::optional<recording::RecordingEntry> start = reader.next();
        QVERIFY(start && start->wall_ms);
        QCOMPARE(start->line, std::int64_t(1));
        QVERIFY(*start->wall_ms >= before_ms && *start->wall_ms <= after_ms);
        const std::optional<recording::RecordingEntry> message = reader.next();
        QVERIFY(message && message->text);
        QCOMPARE(*message->text, std::string("{\"d\":[]}"));
        QVERIFY(!reader.next());
        QVERIFY(!reader.ended_cut_short());
        if (name.endsWith(QStringLiteral(".zst")))
            QVERIFY(read_file(session.path).startsWith("\x28\xB5\x2F\xFD"));  // zstd's magic
    }

    void force_overwrites_and_makes_the_file_private()
    {
        LocalWsServer server;
        QVERIFY(server.listen());
        // The server replies once it sees the subscription that mentions update_tokens, so the
        // recorder is already listening when the one message arrives.
        connect(&server, &LocalWsServer::text_received, &server, [&server](const QString& text) {
            if (text.contains(QStringLiteral("update_tokens")))
                server.send_text(QStringLiteral("{\"d\":[]}"));
        });
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("old.jsonl"));
        QFile existing(path);
        QVERIFY(existing.open(QIODevice::WriteOnly));
        // Were the file overwritten without being emptied, the tail of this longer text would
        // remain behind the new line.
        existing.write("old content that is longer than the new recording's one line\n"
                       "and a second line\n");
        existing.close();
        // The file starts out readable by everyone, so the 0600 checked below has to come from the
        // recorder.
        QVERIFY(existing.setPermissions(
            QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));
        RecorderRun run;
        run.start({ QStringLiteral("--out"), path, QStringLiteral("--force"),
            QStringLiteral("--url"), server.url().toString() });
        QTRY_COMPARE(file_lines(path).size(), 1);
        // In the file the message is a JSON string inside a JSON line, hence the escaped quotes.
        // The summary counts the 8 bytes of the message itself.
        QTRY_VERIFY(file_lines(path).value(0).endsWith("\"text\": \"{\\\"d\\\":[]}\"}"));
        QVERIFY(run.signal(SIGTERM));
        // SIGTERM is an orderly way to stop: the recorder prints its totals and exits with 0.
        QCOMPARE(run.finish(), 0);
        QCOMPARE(file_lines(path).size(), 1);
        QCOMPARE(file_mode(path), 0600);
        QVERIFY2(run.notes.contains("1 messages, 8 bytes, 0 reconnects"), run.notes.constData());
    }

    void refuses_a_place_it_cannot_write_data()
    {
        QTest::addColumn<QString>("place");  // relative to a fresh directory
        QTest::newRow("a directory that does not exist") << QStringLiteral("missing/stream.jsonl");
        QTest::newRow("a file where the directory should be")
            << QStringLiteral("a-file/stream.jsonl");
        QTest::newRow("a read-only directory") << QStringLiteral("read-only/stream.jsonl");
        QTest::newRow("a symbolic link") << QStringLiteral("link.jsonl");
    }

    void refuses_a_place_it_cannot_write()
    {
        QFETCH(QString, place);
        QTemporaryDir dir;
        QFile a_file(dir.filePath(QStringLiteral("a-file")));
        QVERIFY(a_file.open(QIODevice::WriteOnly));
        a_file.close();
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("read-only")));
        // Read and search permission without write: the directory can be entered, but no file can
        // be created in it.
        QVERIFY(QFile::setPermissions(
            dir.filePath(QStringLiteral("read-only")), QFile::ReadOwner | QFile::ExeOwner));
        // The link points to an ordinary writable file, so a refusal can only be about the link
        // itself.
        QVERIFY(QFile::link(
            dir.filePath(QStringLiteral("a-file")), dir.filePath(QStringLiteral("link.jsonl"))));
        QString path = dir.filePath(place);
        // Root writes into any directory whatever its mode; sysfs refuses new files to all.
        if (place.startsWith(QStringLiteral("read-only")) && ::geteuid() == 0)
            path = QStringLiteral("/sys/stream-recorder-test.jsonl");

        RecorderRun run;
        // With --force an existing file is no obstacle, so the recorder has to fail for the reason
        // the row sets up.
        run.start({ QStringLiteral("--out"), path, QStringLiteral("--force"),
            QStringLiteral("--url"), QStringLiteral("ws://127.0.0.1:1/ws?meme") });
        QCOMPARE(run.finish(), 1);
        QVERIFY2(run.notes.contains("cannot create " + QFile::encodeName(path) + ": "),
            run.notes.constData());
        // No summary may appear, because no recording took place.
        QVERIFY(!run.notes.contains("messages,"));
        // The file behind the link must still be empty, which shows that the link was not
        // followed.
        QCOMPARE(read_file(dir.filePath(QStringLiteral("a-file"))), QByteArray());
        // In the link row the path exists beforehand and must still be a link; in the other rows
        // nothing may have been created.
        QVERIFY(!QFileInfo::exists(path) || QFileInfo(path).isSymLink());
        // Gives the owner write permission back before the temporary directory is cleared away.
        QFile::setPermissions(dir.filePath(QStringLiteral("read-only")),
            QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    // Three reconnects show that normal closes are retried again and again. After a drop one has
    // to do, since waiting for more would cost 5 seconds each.
    void lives_through_a_server_that_closes_at_once_data()
    {
        QTest::addColumn<bool>("drop");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<int>("reconnects_before_stop");
        // A normal close is followed at once by the next attempt, a drop by
        // the monitor's 5 s pause.
        QTest::newRow("closes normally")
            << false << QStringLiteral("^closed normally by the server$") << 3;
        // Dropped before or after the client saw the upgrade.
        QTest::newRow("drops the connection")
            << true
            << QStringLiteral("^(connection lost without a closing handshake|The remote host "
                              "closed the connection)")
            << 1;
    }

    void lives_through_a_server_that_closes_at_once()
    {
        QFETCH(bool, drop);
        QFETCH(QString, reason);
        QFETCH(int, reconnects_before_stop);
        LocalWsServer server;
        QVERIFY(server.listen());
        // Each connection is ended as soon as the server reports it, so no message is ever sent.
        connect(&server, &LocalWsServer::client_connected, &server, [&server, drop] {
            if (drop)
                server.drop_client();
            else
                server.close_client();
        });
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("stream.jsonl"));
        RecorderRun run;
        run.start(
            { QStringLiteral("--out"), path, QStringLiteral("--url"), server.url().toString() });
        // More reconnects than asked for may be written before the signal takes effect, so the
        // test asks for at least that many.
        QTRY_VERIFY_WITH_TIMEOUT(file_lines(path).size() >= reconnects_before_stop, 10000);
        QVERIFY(run.signal(SIGTERM));
        QCOMPARE(run.finish(), 0);

        // Read again after the recorder has ended, so that the number of lines is final and can be
        // held against the summary.
        const QByteArrayList lines = file_lines(path);
        for (const QByteArray& line : lines) {
            // A line cut off by the stop would not parse and would throw here.
            const nlohmann::json value = nlohmann::json::parse(line.toStdString());
            QCOMPARE(value["event"].get<std::string>(), std::string("reconnect"));
            QVERIFY2(QRegularExpression(reason)
                         .match(QString::fromStdString(value["reason"].get<std::string>()))
                         .hasMatch(),
                line.constData());
        }
        // The number of reconnects differs from run to run, so the expected text is built from the
        // lines in the file.
        const QByteArray summary
            = "0 messages, 0 bytes, " + QByteArray::number(lines.size()) + " reconnects";
        QVERIFY2(run.notes.contains(summary), run.notes.constData());
    }

    // A full disk, made without root: the file may not grow past a few
    // bytes. The summary counts the lines the file holds, the failed line is
    // taken back, and the recorder stops: a recording with a hole in it would
    // replay as a market that went quiet.
    void counts_only_the_lines_it_wrote_data()
    {
        QTest::addColumn<int>("file_size_limit");
        QTest::addColumn<int>("lines_kept");
        QTest::newRow("the first message does not fit") << START_LINE_BYTES + 10 << 0;
        QTest::newRow("the third message does not fit") << START_LINE_BYTES + 300 << 2;
    }

    void counts_only_the_lines_it_wrote()
    {
        QFETCH(int, file_size_limit);
        QFETCH(int, lines_kept);
        RecordingSession session;
        session.run.process.setChildProcessModifier([file_size_limit] {
            const struct rlimit limit = { rlim_t(file_size_limit), rlim_t(file_size_limit) };
            ::setrlimit(RLIMIT_FSIZE, &limit);
        });
        QVERIFY(session.start());
        for (int i = 0; i < 3; ++i)
            session.server.send_text(PADDED_MESSAGE);

        QCOMPARE(session.run.finish(), 1);
        const QByteArray& notes = session.run.notes;
        QVERIFY2(notes.count("stream-recorder: cannot write to ") == 1, notes.constData());
        QVERIFY2(notes.contains("File too large\n"), notes.constData());
        QVERIFY2(
            notes.contains(QByteArray::number(lines_kept) + " messages, "
                + QByteArray::number(lines_kept * PADDED_MESSAGE.size()) + " bytes, 0 reconnects"),
            notes.constData());
        const QByteArray content = read_file(session.path);
        QVERIFY(content.isEmpty() || content.endsWith('\n'));
        QCOMPARE(file_lines(session.path).size(), lines_kept);
    }

    // Lines written into a file that no path names any more are lost: the
    // recorder stops at the first line after the change.
    void stops_when_its_file_is_deleted_or_replaced_data()
    {
        QTest::addColumn<bool>("replace");
        QTest::newRow("deleted") << false;
        QTest::newRow("replaced by another file") << true;
    }

    void stops_when_its_file_is_deleted_or_replaced()
    {
        QFETCH(bool, replace);
        RecordingSession session;
        QVERIFY(session.start());
        session.server.send_text(PADDED_MESSAGE);
        QTRY_COMPARE(file_lines(session.path).size(), 1);
        const QByteArray other_content = "another file\n";
        if (replace) {
            const QString other = session.dir.filePath(QStringLiteral("other.jsonl"));
            QFile file(other);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(other_content);
            file.close();
            QCOMPARE(::rename(QFile::encodeName(other).constData(),
                         QFile::encodeName(session.path).constData()),
                0);
        } else {
            QVERIFY(QFile::remove(session.path));
        }
        session.server.send_text(PADDED_MESSAGE);

        QCOMPARE(session.run.finish(), 1);
        const QByteArray& notes = session.run.notes;
        QVERIFY2(notes.count("stream-recorder: " + QFile::encodeName(session.path)
                     + " is no longer the file being recorded")
                == 1,
            notes.constData());
        QVERIFY2(notes.contains("1 messages, 110 bytes, 0 reconnects"), notes.constData());
        if (replace)
            QCOMPARE(read_file(session.path), other_content);
        else
            QVERIFY(!QFileInfo::exists(session.path));
    }

    void ends_on_a_signal_with_its_summary_data()
    {
        QTest::addColumn<int>("signal_number");
        QTest::newRow("SIGINT") << SIGINT;
        QTest::newRow("SIGTERM") << SIGTERM;
        QTest::newRow("SIGHUP: the terminal closed") << SIGHUP;
    }

    void ends_on_a_signal_with_its_summary()
    {
        QFETCH(int, signal_number);
        RecordingSession session;
        QVERIFY(session.start());
        session.server.send_text(PADDED_MESSAGE);
        QTRY_COMPARE(file_lines(session.path).size(), 1);
        QVERIFY(session.run.signal(signal_number));
        QCOMPARE(session.run.finish(), 0);
        QVERIFY2(session.run.notes.contains("1 messages, 110 bytes, 0 reconnects, "),
            session.run.notes.constData());
    }

    // It writes a file: a FIFO must not hang it, a device is no recording.
    void refuses_an_output_that_is_no_regular_file_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        QTest::newRow("a FIFO") << QStringLiteral("fifo")
                                << QStringLiteral("No such device or address");
        QTest::newRow("a directory")
            << QStringLiteral("directory") << QStringLiteral("Is a directory");
        QTest::newRow("/dev/full")
            << QStringLiteral("/dev/full") << QStringLiteral("not a regular file");
    }

    void refuses_an_output_that_is_no_regular_file()
    {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        QString path = dir.filePath(QStringLiteral("stream.jsonl"));
        if (kind == QStringLiteral("fifo"))
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        else if (kind == QStringLiteral("directory"))
            QVERIFY(QDir().mkdir(path));
        else
            path = kind;
        RecorderRun run;
        run.start({ QStringLiteral("--out"), path, QStringLiteral("--force"),
            QStringLiteral("--url"), QStringLiteral("ws://127.0.0.1:1/ws?meme") });
        QCOMPARE(run.finish(), 1);
        QVERIFY2(run.notes.contains(QFile::encodeName(path) + ": " + reason.toUtf8()),
            run.notes.constData());
        QVERIFY(!run.notes.contains("messages,"));
    }

    // The file holds every message that arrived whole and nothing of the one
    // still coming in.
    void ctrl_c_in_the_middle_of_a_message()
    {
        SilentWsServer server(SilentWsServer::Upgrade::Answered);
        QVERIFY(server.listen());
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("stream.jsonl"));
        RecorderRun run;
        run.start(
            { QStringLiteral("--out"), path, QStringLiteral("--url"), server.url().toString() });
        QTRY_COMPARE_WITH_TIMEOUT(server.handshake_count(), 1, 10000);

        // Messages the client takes without failing: objects without "d".
        const auto padded = [](qsizetype size, char fill) {
            // The wrapping adds 10 bytes, so sizes of 300 and 70000 give messages of 310 and 70010
            // bytes.
            return "{\"pad\":\"" + QByteArray(size, fill) + "\"}";
        };
        // With 9, 310 and 70010 bytes, the three messages use each of the length forms in
        // text_frame_header().
        const QList<QByteArray> whole = { "{\"d\":[1]}", padded(300, 'a'), padded(70000, 'b') };
        for (const QByteArray& payload : whole)
            server.write_to_upgraded(text_frame_header(payload.size()) + payload);
        const QByteArray big(200000, 'c');
        // The header announces 200,000 bytes but just 90,000 follow, so the client is still
        // waiting for 110,000 when the signal comes.
        server.write_to_upgraded(text_frame_header(big.size()) + big.left(90000));
        QTRY_COMPARE_WITH_TIMEOUT(file_lines(path).size(), 3, 10000);
        // Gives the unfinished message time to reach the recorder, so that the signal really falls
        // in the middle of it.
        QTest::qWait(100);

        QVERIFY(run.signal(SIGINT));
        QCOMPARE(run.finish(), 0);
        const QByteArray content = read_file(path);
        // file_lines() would accept a last line without its newline, so the ending is checked on
        // the raw content.
        QVERIFY(content.endsWith('\n'));
        const QByteArrayList lines = file_lines(path);
        QCOMPARE(lines.size(), whole.size());
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const nlohmann::json value = nlohmann::json::parse(lines[i].toStdString());
            // Parsing undoes the escaping, so the recorded text must equal the bytes the server
            // sent.
            QCOMPARE(QByteArray::fromStdString(value["text"].get<std::string>()), whole[i]);
        }
        // The sum is 9 + 310 + 70010 = 70329; the 90,000 bytes of the unfinished message must not
        // be counted.
        qsizetype bytes = 0;
        for (const QByteArray& payload : whole)
            bytes += payload.size();
        const QByteArray summary
            = "3 messages, " + QByteArray::number(bytes) + " bytes, 0 reconnects";
        QVERIFY2(run.notes.contains(summary), run.notes.constData());
    }
};

QTEST_GUILESS_MAIN(StreamRecorderTest)
#include "tst_stream_recorder.moc"

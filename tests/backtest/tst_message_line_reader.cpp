// The recording reader's own path for the recorder's lines against the JSON
// reader: whatever it reads, JSON reads the same; whatever JSON would refuse,
// it leaves to the general reader; and the recorder's lines all take it.

#include <QtTest>

#include <nlohmann/json.hpp>

#include "recording/message_line_reader.h"
#include "recording/recording_lines.h"
#include "recording/recording_reader.h"

using namespace recording;

class MessageLineReaderTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void agrees_with_json_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<bool>("fast");  // whether its own path takes the line
        const auto row = [](const char* name, const QByteArray& line, bool fast) {
            QTest::newRow(name) << line << fast;
        };
        row("plain", "{\"at_ms\": 12, \"text\": \"{\\\"d\\\":[]}\"}", true);
        row("every short escape", "{\"at_ms\": 0, \"text\": \"\\\" \\\\ \\/ \\b \\f \\n \\r \\t\"}",
            true);
        row("a unicode escape", "{\"at_ms\": 0, \"text\": \"caf\\u00e9 \\u4e2d\"}", true);
        row("a surrogate pair", "{\"at_ms\": 0, \"text\": \"\\ud83d\\ude00\"}", true);
        row("raw UTF-8", "{\"at_ms\": 0, \"text\": \"\xe4\xb8\xad\xf0\x9f\x98\x80\"}", true);
        row("a lone high surrogate", "{\"at_ms\": 0, \"text\": \"\\ud800x\"}", false);
        row("a lone low surrogate", "{\"at_ms\": 0, \"text\": \"\\udc00\"}", false);
        row("a high surrogate before a non-low one", "{\"at_ms\": 0, \"text\": \"\\ud800\\u0041\"}",
            false);
        row("an invalid byte", "{\"at_ms\": 0, \"text\": \"\xff\"}", false);
        row("an overlong form", "{\"at_ms\": 0, \"text\": \"\xc0\xaf\"}", false);
        row("an encoded surrogate", "{\"at_ms\": 0, \"text\": \"\xed\xa0\x80\"}", false);
        row("past U+10FFFF", "{\"at_ms\": 0, \"text\": \"\xf4\x90\x80\x80\"}", false);
        row("a cut sequence", "{\"at_ms\": 0, \"text\": \"\xe4\xb8\"}", false);
        row("a raw control byte", "{\"at_ms\": 0, \"text\": \"a\x01\"}", false);
        row("an unknown escape", "{\"at_ms\": 0, \"text\": \"\\x\"}", false);
        row("a short unicode escape", "{\"at_ms\": 0, \"text\": \"\\u12\"}", false);
        row("a leading zero", "{\"at_ms\": 01, \"text\": \"\"}", false);
        row("a negative time", "{\"at_ms\": -1, \"text\": \"\"}", false);
        row("beyond 2^53 ms", "{\"at_ms\": 9007199254740993, \"text\": \"\"}", false);
        row("at 2^53 ms", "{\"at_ms\": 9007199254740992, \"text\": \"\"}", true);
        row("other spacing", "{\"at_ms\":5,\"text\":\"x\"}", false);
        row("another member", "{\"at_ms\": 5, \"text\": \"x\", \"more\": 1}", false);
        row("something after the object", "{\"at_ms\": 5, \"text\": \"x\"} ", false);
        row("no closing quote", "{\"at_ms\": 5, \"text\": \"x", false);
        row("an event", "{\"at_ms\": 5, \"event\": \"reconnect\", \"reason\": \"x\"}", false);
    }
    void agrees_with_json()
    {
        QFETCH(QByteArray, line);
        QFETCH(bool, fast);
        const std::optional<MessageLine> read = read_message_line(line.toStdString());
        QCOMPARE(read.has_value(), fast);
        if (!read)
            return;
        const nlohmann::json value = nlohmann::json::parse(line.toStdString());
        QCOMPARE(read->at_ms, value.at("at_ms").get<std::int64_t>());
        QCOMPARE(read->text, value.at("text").get<std::string>());
    }

    // What the recorder writes, every byte value and escape included.
    void takes_every_line_the_recorder_writes()
    {
        std::string text;
        for (int byte = 1; byte < 0x80; ++byte)
            text += char(byte);
        text += "\xe4\xb8\xad\xf0\x9f\x98\x80";
        const std::string line = message_line(123, text);
        const std::optional<MessageLine> read
            = read_message_line(std::string_view(line).substr(0, line.size() - 1));
        QVERIFY(read);
        QCOMPARE(read->at_ms, std::int64_t(123));
        QCOMPARE(read->text, text);
    }
};

QTEST_APPLESS_MAIN(MessageLineReaderTest)
#include "tst_message_line_reader.moc"

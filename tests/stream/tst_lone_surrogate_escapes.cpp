#include "stream/lone_surrogate_escapes.h"

#include <QTest>

class TestLoneSurrogateEscapes : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void rewrites_only_lone_halves_data();
    void rewrites_only_lone_halves();
};

void TestLoneSurrogateEscapes::rewrites_only_lone_halves_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("rewritten");  // empty: left as it is

    QTest::newRow("no escape") << QByteArray(R"({"a":"b"})") << QByteArray();
    QTest::newRow("sound pair") << QByteArray(R"("\ud83d\ude00")") << QByteArray();
    QTest::newRow("plain escapes") << QByteArray(R"("\u0041\n\"\\")") << QByteArray();
    QTest::newRow("lone high") << QByteArray(R"("a\ud800b")") << QByteArray(R"("a\ufffdb")");
    QTest::newRow("lone low, capital hex")
        << QByteArray(R"("\uDFFF")") << QByteArray(R"("\ufffd")");
    QTest::newRow("high, then a plain escape")
        << QByteArray(R"("\udbff\u0041")") << QByteArray(R"("\ufffd\u0041")");
    QTest::newRow("high, then a high and its low")
        << QByteArray(R"("\ud800\ud83d\ude00")") << QByteArray(R"("\ufffd\ud83d\ude00")");
    QTest::newRow("low, then a high")
        << QByteArray(R"("\udc00\ud800")") << QByteArray(R"("\ufffd\ufffd")");
    QTest::newRow("high at the end of the text")
        << QByteArray(R"(\ud800)") << QByteArray(R"(\ufffd)");
    QTest::newRow("escaped backslash, then text") << QByteArray(R"("\\ud800")") << QByteArray();
    QTest::newRow("escaped backslash beside a lone low")
        << QByteArray(R"("\\ud800\udc00")") << QByteArray(R"("\\ud800\ufffd")");
    QTest::newRow("three backslashes, then an escape")
        << QByteArray(R"("\\\ud800")") << QByteArray(R"("\\\ufffd")");
    QTest::newRow("short escape at the end") << QByteArray(R"("\ud80)") << QByteArray();
    QTest::newRow("escape with a bad digit") << QByteArray(R"("\ud8g0")") << QByteArray();
    QTest::newRow("just outside the surrogates") << QByteArray(R"("\ud7ff\ue000")") << QByteArray();
}

void TestLoneSurrogateEscapes::rewrites_only_lone_halves()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, rewritten);

    std::string json_text = text.toStdString();
    const bool replaced = monitor::replace_lone_surrogate_escapes(json_text);

    QCOMPARE(replaced, !rewritten.isEmpty());
    QCOMPARE(QByteArray::fromStdString(json_text), rewritten.isEmpty() ? text : rewritten);
}

QTEST_GUILESS_MAIN(TestLoneSurrogateEscapes)
#include "tst_lone_surrogate_escapes.moc"
